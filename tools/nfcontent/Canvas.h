#pragma once
// The picture a texture recipe paints: floating-point red, green, blue and alpha per
// pixel (0..1), top row first. New canvases are opaque black.

#include <array>
#include <cstddef>
#include <vector>

namespace NfContent
{

class Canvas
{
public:
    using Colour = std::array<float, 4>; // red, green, blue, alpha in 0..1

    Canvas(int width, int height);
    int Width() const { return width; }
    int Height() const { return height; }
    Colour& At(int x, int y)
    {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
    const Colour& At(int x, int y) const
    {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
    bool IsOpaque() const;

private:
    int width, height;
    std::vector<Colour> pixels;
};

} // namespace NfContent
