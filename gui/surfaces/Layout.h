#pragma once
// The layout specification of a surface: per axis a near offset, a far offset and a size,
// each in pixels, as a fraction of the parent's inner size, or automatic.
//
// The rule, per axis, with W the parent's inner size (0 without a parent):
//   near automatic:  size = pixels or W·fraction (automatic size: not placed);
//                    far pixels x = W − far − size; far fraction x = W − far·W − size;
//                    far automatic x = floor((W − size) / 2) (centred)
//   otherwise:       x = pixels or W·near; size = pixels, W·fraction, or when automatic
//                    W − far − x (pixels) / W − far·W − x (fraction); an automatic far
//                    offset then leaves the surface not placed.
// A surface that is not placed gets position and size −1 and is neither drawn nor routed.
//
// Tokens in properties: "auto", a number with "." (a fraction), or an integer (pixels).

#include <cstdint>
#include <string_view>

namespace Skein::Surfaces
{

enum class LayoutKind : std::uint8_t
{
    Pixels = 0,
    Automatic = 1,
    Relative = 2,
};

struct LayoutEntry
{
    LayoutKind kind = LayoutKind::Pixels;
    std::int32_t pixels = 0;
    float fraction = 0;

    static LayoutEntry Pixel(std::int32_t value) { return {LayoutKind::Pixels, value, 0}; }
    static LayoutEntry Auto() { return {LayoutKind::Automatic, 0, 0}; }
    static LayoutEntry Fraction(float value) { return {LayoutKind::Relative, 0, value}; }
    // Reads one token; anything unreadable is 0 pixels.
    static LayoutEntry Parse(std::u16string_view token);
    friend bool operator==(const LayoutEntry&, const LayoutEntry&) = default;
};

struct LayoutSpecification
{
    LayoutEntry left, right, width;
    LayoutEntry top, bottom, height;
    friend bool operator==(const LayoutSpecification&, const LayoutSpecification&) = default;
};

// One axis of the rule: position and size, or false when the axis cannot be placed.
bool PlaceAxis(const LayoutEntry& nearOffset, const LayoutEntry& farOffset, const LayoutEntry& size,
               std::int32_t parentSize, std::int32_t& position, std::int32_t& length);

} // namespace Skein::Surfaces
