#pragma once
// A value moving towards a target over time (a fade), run by the desktop once per GUI
// frame. With e the elapsed and r the remaining milliseconds, b = min(256, e·256/r) and
// the value becomes (b·target + (256−b)·value) / 256 (per channel for colours, per side
// with +254 rounding for rectangles); r then drops by e and the entry ends below 1 ms, so
// the value lands on its target when the time is used up. A change with no time, or
// with less than 1 ms left, lands at once.

#include "gui/drawing/Colour.h"
#include "gui/drawing/Rect.h"

#include <cstdint>

namespace Skein::Surfaces
{

class Surface;

enum class TransitionKind : std::uint8_t
{
    Int = 0,    // std::int32_t
    Byte = 1,   // std::uint8_t
    Short = 2,  // std::uint16_t
    UInt = 3,   // std::uint32_t
    Colour = 5, // Drawing::Colour (colour and blend alpha)
    Sides = 6,  // Drawing::Sides (four ints)
};

struct TransitionTarget
{
    std::int64_t number = 0;
    Drawing::Colour colour;
    Drawing::Sides sides;
};

struct Transition
{
    Surface* surface = nullptr;
    std::int64_t remaining = 0;
    TransitionKind kind = TransitionKind::Int;
    void* value = nullptr;
    TransitionTarget target;

    // One step of `elapsed` milliseconds; false when the entry is finished.
    bool Step(std::uint32_t elapsed);
    // Puts the target in place.
    void Land();
};

} // namespace Skein::Surfaces
