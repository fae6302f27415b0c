#pragma once
// The engine's time base: milliseconds since the program started. The zero is taken
// during static initialisation, so every time stamp of the engine (task queue stamps,
// frame times, the platform's TimeGetTime) counts from the same moment. The value is
// 32-bit and wraps after about 49.7 days; compare stamps with StampBefore().

#include <cstdint>

namespace Korvane::Core
{

std::uint32_t MillisecondsSinceStart();

// True if stamp `a` lies before stamp `b`, across a wrap of the 32-bit counter.
inline bool StampBefore(std::uint32_t a, std::uint32_t b)
{
    return std::int32_t(a - b) < 0;
}

} // namespace Korvane::Core
