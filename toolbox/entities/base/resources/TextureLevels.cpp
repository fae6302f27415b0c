/*
 * Does the CPU work of a texture upload. Compute turns an image size, a signed size level, a
 * minimum size and a level limit into the first level's size, its number of halvings and a mip
 * count. ToArgb widens grey bitmaps to 4 bytes per texel. Halve makes each next level. Compute's
 * sizes follow Halve's rule max(1, side ÷ 2), so the bitmaps made by halving always match the
 * plan.
 */
#include "toolbox/entities/base/resources/TextureLevels.h"

#include "core/collections/Bitmap.h"

#include <algorithm>
#include <cstring>

namespace Toolbox::Entities::Base
{

using Korvane::Collections::Bitmap;

TextureLevels::Plan TextureLevels::Compute(std::uint32_t width, std::uint32_t height,
                                           std::int32_t sizeLevel, std::int32_t minimumSize,
                                           std::int32_t maximumLevels)
{
    Plan plan;
    std::uint64_t w = width, h = height;
    std::int32_t level = sizeLevel;
    // A negative minimum counts as 0.
    std::uint64_t minimum = std::uint64_t(std::max(minimumSize, 0));
    if (level < 0)
    {
        // Thirty-one shifts already bring any 32-bit side down to at most 1, so the shift is
        // capped there.
        std::int32_t shift = std::min(-level, 31);
        // A side never shrinks to nothing, or the doubling below could not bring it back.
        w = std::max<std::uint64_t>(w >> shift, 1);
        h = std::max<std::uint64_t>(h >> shift, 1);
        // Each doubling takes back one halving. For example, 256 × 128 with level -3 and minimum
        // 64 shrinks to 32 × 16, then doubles to 64 × 32 and to 128 × 64, which leaves level -1.
        while ((w < minimum || h < minimum) && level < 0)
        {
            w *= 2;
            h *= 2;
            ++level;
        }
    }
    // The sizes are those Halve gives, so the first level's bitmap always fits the plan;
    // halving stops at 1 × 1.
    std::uint32_t halvings = level < 0 ? std::uint32_t(-std::int64_t(level)) : 0;
    plan.width = width;
    plan.height = height;
    // The loop stops at 1 × 1, so skippedHalvings can end up below the requested halvings.
    while (plan.skippedHalvings < halvings && (plan.width > 1 || plan.height > 1))
    {
        plan.width = std::max<std::uint32_t>(plan.width / 2, 1);
        plan.height = std::max<std::uint32_t>(plan.height / 2, 1);
        ++plan.skippedHalvings;
    }

    std::uint64_t smaller = std::min<std::uint64_t>(plan.width, plan.height);
    std::uint32_t count = 1;
    // Counts levels by halving the smaller side. For example, 512 × 256 with minimum 64 and no
    // limit gives 3 levels, and a limit of 2 gives 2.
    while ((maximumLevels < 1 || count < std::uint32_t(maximumLevels)) && smaller > minimum &&
           smaller > 1)
    {
        ++count;
        smaller /= 2;
    }
    plan.levelCount = count;
    return plan;
}

std::unique_ptr<Bitmap> TextureLevels::ToArgb(const Bitmap& source)
{
    auto target = std::make_unique<Bitmap>(source.Width(), source.Height(), 4);
    for (std::int32_t y = 0; y < source.Height(); ++y)
    {
        const std::uint8_t* from = source.Row(y);
        std::uint8_t* to = target->Row(y);
        // A 4-byte source is copied one row at a time, so a row layout that differs between the
        // two bitmaps causes no problem.
        if (source.ElementSize() == 4)
        {
            std::memcpy(to, from, std::size_t(source.Width()) * 4);
            continue;
        }
        for (std::int32_t x = 0; x < source.Width(); ++x, to += 4)
        {
            // For any element size other than 4, only the first byte of each element is read as
            // the grey value.
            std::uint8_t grey = from[std::size_t(x) * std::size_t(source.ElementSize())];
            to[0] = to[1] = to[2] = grey;
            to[3] = 0xFF;
        }
    }
    return target;
}

std::unique_ptr<Bitmap> TextureLevels::Halve(const Bitmap& source)
{
    std::int32_t width = std::max(source.Width() / 2, 1);
    std::int32_t height = std::max(source.Height() / 2, 1);
    auto target = std::make_unique<Bitmap>(width, height, 4);
    std::int32_t lastX = std::max(source.Width() - 1, 0), lastY = std::max(source.Height() - 1, 0);
    // A source with a zero side returns here, before any texel of it is read.
    if (source.Width() == 0 || source.Height() == 0)
        return target;
    for (std::int32_t y = 0; y < height; ++y)
    {
        const std::uint8_t* top = source.Row(std::min(2 * y, lastY));
        const std::uint8_t* bottom = source.Row(std::min(2 * y + 1, lastY));
        std::uint8_t* to = target->Row(y);
        for (std::int32_t x = 0; x < width; ++x, to += 4)
        {
            std::size_t left = std::size_t(std::min(2 * x, lastX)) * 4;
            std::size_t right = std::size_t(std::min(2 * x + 1, lastX)) * 4;
            // Each value is divided before summing, so the sum stays within 0..255 but remainders
            // are lost. Four values of 1 give 0, and four values of 255 give 252.
            for (int channel = 0; channel < 4; ++channel)
                to[channel] =
                    std::uint8_t(top[left + channel] / 4 + top[right + channel] / 4 +
                                 bottom[left + channel] / 4 + bottom[right + channel] / 4);
        }
    }
    return target;
}

} // namespace Toolbox::Entities::Base
