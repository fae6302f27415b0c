#pragma once
// The CPU side of a texture upload: which size the first level gets from the manager's
// size bias and minimum size, how many mip levels follow, and the bitmaps of those
// levels. Mip levels are made here by 2 × 2 averaging, never by the device.

#include <cstdint>
#include <memory>

namespace Korvane::Collections
{
class Bitmap;
}

namespace Toolbox::Entities::Base
{

class TextureLevels
{
public:
    struct Plan
    {
        std::uint32_t width = 0; // of the first uploaded level
        std::uint32_t height = 0;
        std::uint32_t skippedHalvings = 0; // the bitmap is halved this often for level 0
        std::uint32_t levelCount = 1;
    };

    // `sizeLevel` is the manager's size bias plus the texture's own bonus; a negative
    // level halves the size per step, but never below `minimumSize` on either side.
    // `maximumLevels` of -1 (or below 1) is unlimited; mips stop at the minimum size.
    static Plan Compute(std::uint32_t width, std::uint32_t height, std::int32_t sizeLevel,
                        std::int32_t minimumSize, std::int32_t maximumLevels);

    // A 4-byte copy of a 1-byte grey bitmap: each grey value in red, green and blue,
    // alpha opaque. A 4-byte bitmap is copied as it is.
    static std::unique_ptr<Korvane::Collections::Bitmap>
    ToArgb(const Korvane::Collections::Bitmap& source);

    // The next mip level of a 4-byte bitmap: max(1, size ÷ 2) on each side, every texel
    // the per-channel average of its 2 × 2 block (each value divided by 4, then summed).
    // On an odd or 1-texel side the block is clamped to the last row or column.
    static std::unique_ptr<Korvane::Collections::Bitmap>
    Halve(const Korvane::Collections::Bitmap& source);
};

} // namespace Toolbox::Entities::Base
