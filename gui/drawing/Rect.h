#pragma once
// Rectangles of the GUI in whole pixels: a corner and a size, y pointing down. Every
// position the desktop hands around (dirty places, clip regions, layers) is one of these
// in desktop coordinates unless a comment says otherwise.

#include <algorithm>
#include <cstdint>

namespace Skein::Drawing
{

struct Rect
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    std::int32_t Right() const { return x + width; }
    std::int32_t Bottom() const { return y + height; }
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Contains(std::int32_t px, std::int32_t py) const
    {
        return px >= x && py >= y && px < Right() && py < Bottom();
    }
    bool Overlaps(const Rect& other) const
    {
        return !Empty() && !other.Empty() && x < other.Right() && other.x < Right() &&
               y < other.Bottom() && other.y < Bottom();
    }
    // Empty (all zero) when the two do not meet.
    Rect Intersect(const Rect& other) const
    {
        std::int32_t left = std::max(x, other.x), top = std::max(y, other.y);
        std::int32_t right = std::min(Right(), other.Right()),
                     bottom = std::min(Bottom(), other.Bottom());
        if (right <= left || bottom <= top)
            return {};
        return {left, top, right - left, bottom - top};
    }
    // The smallest rectangle holding both; an empty side is ignored.
    Rect Union(const Rect& other) const
    {
        if (Empty())
            return other;
        if (other.Empty())
            return *this;
        std::int32_t left = std::min(x, other.x), top = std::min(y, other.y);
        return {left, top, std::max(Right(), other.Right()) - left,
                std::max(Bottom(), other.Bottom()) - top};
    }
    Rect Moved(std::int32_t dx, std::int32_t dy) const { return {x + dx, y + dy, width, height}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Four sides in the order the four-value shorthand gives them.
struct Sides
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const Sides&, const Sides&) = default;
};

} // namespace Skein::Drawing
