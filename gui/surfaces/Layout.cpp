/*
 * Turns layout tokens into entries and places one axis at a time. Parse reads "auto", fractions
 * and clamped pixel counts. PlaceAxis applies the near/far/size rule against the parent's inner
 * size. Scaled turns a fraction into pixels.
 */
#include "gui/surfaces/Layout.h"

#include "core/strings/Numerals.h"

#include <cmath>

namespace Skein::Surfaces
{

LayoutEntry LayoutEntry::Parse(std::u16string_view token)
{
    if (token == u"auto")
        return Auto();
    if (token.find(u'.') != std::u16string_view::npos)
        return Fraction(Korvane::Strings::ParseFloat(token));
    // Integers are clamped to ±16777216 (1 << 24), so the arithmetic in PlaceAxis stays far from
    // int32 overflow.
    std::int64_t value = Korvane::Strings::ParseNumeral(token);
    value = std::max<std::int64_t>(std::min<std::int64_t>(value, 1 << 24), -(1 << 24));
    return Pixel(std::int32_t(value));
}

namespace
{

// Truncates toward zero and clamps like Parse. For example, 201 × 0.5 = 100.5 gives 100. A NaN or
// infinite product gives 0.
std::int32_t Scaled(std::int32_t parentSize, float fraction)
{
    float value = float(parentSize) * fraction;
    if (!std::isfinite(value))
        return 0;
    return std::int32_t(std::fmax(std::fmin(value, float(1 << 24)), -float(1 << 24)));
}

} // namespace

bool PlaceAxis(const LayoutEntry& nearOffset, const LayoutEntry& farOffset, const LayoutEntry& size,
               std::int32_t parentSize, std::int32_t& position, std::int32_t& length)
{
    if (nearOffset.kind == LayoutKind::Automatic)
    {
        // With both the near offset and the size automatic, nothing fixes the position, so the
        // axis is not placed.
        if (size.kind == LayoutKind::Automatic)
            return false;
        length = size.kind == LayoutKind::Pixels ? size.pixels : Scaled(parentSize, size.fraction);
        switch (farOffset.kind)
        {
        case LayoutKind::Pixels:
            // Anchored at the far edge. For example, a parent of 300 with far 10 and size 100
            // gives position 190.
            position = parentSize - farOffset.pixels - length;
            break;
        case LayoutKind::Relative:
            position = parentSize - Scaled(parentSize, farOffset.fraction) - length;
            break;
        case LayoutKind::Automatic:
        {
            std::int32_t free = parentSize - length;
            // Rounds toward minus infinity, so the result is a true floor. For example, free 201
            // gives 100, and free −5 gives −((5 + 1) / 2) = −3.
            position = free >= 0 ? free / 2 : -((-free + 1) / 2);
            break;
        }
        }
        return true;
    }
    position = nearOffset.kind == LayoutKind::Pixels ? nearOffset.pixels
                                                     : Scaled(parentSize, nearOffset.fraction);
    switch (size.kind)
    {
    case LayoutKind::Pixels:
        length = size.pixels;
        return true;
    case LayoutKind::Relative:
        length = Scaled(parentSize, size.fraction);
        return true;
    case LayoutKind::Automatic:
        if (farOffset.kind == LayoutKind::Automatic)
            return false;
        // The size stretches between both offsets. For example, a parent of 300 with near 10 and
        // far 20 pixels gives length 270. A far offset larger than the remaining space yields a
        // negative length.
        length = parentSize -
                 (farOffset.kind == LayoutKind::Pixels ? farOffset.pixels
                                                       : Scaled(parentSize, farOffset.fraction)) -
                 position;
        return true;
    }
    return false;
}

} // namespace Skein::Surfaces
