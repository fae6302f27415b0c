#pragma once
// What one GUI frame's routing hands down the surface tree: the cursor snapshot, the
// states of the eight mouse buttons, the stack of enclosing rectangles (the cursor counts
// as outside a surface when it is outside the surface or any enclosing one) and the
// surface that has taken the cursor so far. Children are routed topmost first, so the
// first surface to take the cursor is the deepest, topmost one under it.

#include "gui/drawing/Rect.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Skein::Surfaces
{

class Surface;

// A button's state in a frame: the key states of the input layer (Clicked, Repressed,
// Held, Pressed, Released, ChangedDown, ChangedUp), or Up when nothing happened to it.
inline constexpr std::int8_t ButtonUp = -1;

struct InputState
{
    std::int32_t cursor = 0; // which cursor (there is one per desktop)
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t previousX = 0;
    std::int32_t previousY = 0;
    bool insideDesktop = false;
    std::array<std::int8_t, 8> buttons{ButtonUp, ButtonUp, ButtonUp, ButtonUp,
                                       ButtonUp, ButtonUp, ButtonUp, ButtonUp};
    std::vector<Drawing::Rect> clipStack;
    Surface* taken = nullptr;

    // Inside the desktop, `area` (desktop coordinates) and every enclosing rectangle.
    bool CursorInside(const Drawing::Rect& area) const
    {
        if (!insideDesktop || !area.Contains(x, y))
            return false;
        for (const Drawing::Rect& enclosing : clipStack)
            if (!enclosing.Contains(x, y))
                return false;
        return true;
    }
};

} // namespace Skein::Surfaces
