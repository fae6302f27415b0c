#include "io/XmlArena.h"

#include <algorithm>

namespace Korvane::IO
{

namespace
{

// Blocks grow with the document, so a short settings file takes one small block and a
// large scene a few hundred large ones.
constexpr std::size_t FirstBlockSize = 2 * 1024;
constexpr std::size_t LargestBlockSize = 64 * 1024;

} // namespace

char16_t* XmlArena::MakeText(std::size_t units)
{
    text = std::make_unique_for_overwrite<char16_t[]>(units);
    return text.get();
}

void XmlArena::AddBlock(std::size_t atLeast)
{
    std::size_t grown = FirstBlockSize << std::min<std::size_t>(blocks.size(), 8);
    std::size_t size = std::max(atLeast, std::min(LargestBlockSize, grown));
    blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    cursor = blocks.back().get();
    blockEnd = cursor + size;
}

} // namespace Korvane::IO
