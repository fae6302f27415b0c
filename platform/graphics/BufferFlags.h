#pragma once
// Flags of the GPU buffer resources.

#include <cstdint>

namespace Korvane::Graphical
{

// How a vertex or index buffer lives; exactly one of Static and Dynamic is set.
namespace BufferFlags
{
constexpr std::uint32_t Static = 1;   // managed pool, write-only: survives device resets
constexpr std::uint32_t Dynamic = 2;  // default pool, dynamic, write-only: rebuilt around resets
constexpr std::uint32_t Readable = 4; // not write-only
} // namespace BufferFlags

// Vertex buffer locks. Read without Write locks read-only.
namespace LockFlags
{
constexpr std::uint32_t Read = 1;
constexpr std::uint32_t Write = 2;
constexpr std::uint32_t Discard = 4;     // the old content may be dropped
constexpr std::uint32_t NoOverwrite = 8; // the locked range is not being drawn from
} // namespace LockFlags

} // namespace Korvane::Graphical
