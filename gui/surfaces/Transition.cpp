/*
 * Blends the field behind an untyped pointer towards its target a little each GUI frame: Step
 * takes a fraction b out of 256 of the remaining gap from the share of the remaining time that
 * elapsed, and Land writes the exact target when the time runs out. The kind picks the cast, so
 * the pointer must hold the type that kind names.
 */
#include "gui/surfaces/Transition.h"

namespace Skein::Surfaces
{

namespace
{

// Example: value 0, target 100, b 64 gives (64·100 + 192·0) / 256 = 25, a quarter of the way.
std::int64_t Mix(std::int64_t value, std::int64_t target, std::int64_t b, std::int64_t rounding = 0)
{
    std::int64_t sum = b * target + (256 - b) * value + rounding;
    // Division towards minus infinity, so negative values move like positive ones.
    return sum >= 0 ? sum / 256 : -((-sum + 255) / 256);
}

} // namespace

bool Transition::Step(std::uint32_t elapsed)
{
    // An entry that begins with no time left skips blending and lands at once.
    if (remaining < 1)
    {
        Land();
        return false;
    }
    // Example: 16 ms elapsed of 64 remaining gives b = 16·256/64 = 64; elapsed at or above
    // remaining clamps b to 256, which reaches the target.
    std::int64_t b = std::min<std::int64_t>(256, std::int64_t(elapsed) * 256 / remaining);
    switch (kind)
    {
    case TransitionKind::Int:
    {
        auto* number = static_cast<std::int32_t*>(value);
        *number = std::int32_t(Mix(*number, target.number, b));
        break;
    }
    case TransitionKind::Byte:
    {
        auto* number = static_cast<std::uint8_t*>(value);
        *number = std::uint8_t(Mix(*number, target.number, b));
        break;
    }
    case TransitionKind::Short:
    {
        auto* number = static_cast<std::uint16_t*>(value);
        *number = std::uint16_t(Mix(*number, target.number, b));
        break;
    }
    case TransitionKind::UInt:
    {
        auto* number = static_cast<std::uint32_t*>(value);
        *number = std::uint32_t(Mix(*number, target.number, b));
        break;
    }
    case TransitionKind::Colour:
    {
        auto* colour = static_cast<Drawing::Colour*>(value);
        std::uint32_t mixed = 0;
        // Each of the four bytes of the packed colour is blended on its own, so no channel carries
        // into the next; the blend alpha is mixed separately after.
        for (int shift = 0; shift < 32; shift += 8)
            mixed |= std::uint32_t(Mix((colour->value >> shift) & 0xFF,
                                       (target.colour.value >> shift) & 0xFF, b))
                     << shift;
        colour->value = mixed;
        colour->blend = std::uint8_t(Mix(colour->blend, target.colour.blend, b));
        break;
    }
    case TransitionKind::Sides:
    {
        auto* sides = static_cast<Drawing::Sides*>(value);
        // A side reaches its target only when b is 256; the +254 keeps a growing side
        // from stalling one short of it.
        sides->left = std::int32_t(Mix(sides->left, target.sides.left, b, 254));
        sides->top = std::int32_t(Mix(sides->top, target.sides.top, b, 254));
        sides->right = std::int32_t(Mix(sides->right, target.sides.right, b, 254));
        sides->bottom = std::int32_t(Mix(sides->bottom, target.sides.bottom, b, 254));
        break;
    }
    }
    remaining -= elapsed;
    // Landing after the last blend puts the target exactly in place over any rounding left behind,
    // and false tells the caller to drop the entry.
    if (remaining < 1)
    {
        Land();
        return false;
    }
    return true;
}

// Narrows target.number to the field's width with the same cast Step uses.
void Transition::Land()
{
    switch (kind)
    {
    case TransitionKind::Int:
        *static_cast<std::int32_t*>(value) = std::int32_t(target.number);
        break;
    case TransitionKind::Byte:
        *static_cast<std::uint8_t*>(value) = std::uint8_t(target.number);
        break;
    case TransitionKind::Short:
        *static_cast<std::uint16_t*>(value) = std::uint16_t(target.number);
        break;
    case TransitionKind::UInt:
        *static_cast<std::uint32_t*>(value) = std::uint32_t(target.number);
        break;
    case TransitionKind::Colour:
        *static_cast<Drawing::Colour*>(value) = target.colour;
        break;
    case TransitionKind::Sides:
        *static_cast<Drawing::Sides*>(value) = target.sides;
        break;
    }
}

} // namespace Skein::Surfaces
