/*
 * Canvas stores pixels row by row; IsOpaque counts any alpha from 0.999 up as opaque.
 */
#include "Canvas.h"

namespace NfContent
{

Canvas::Canvas(int width, int height)
    : width(width), height(height),
      pixels(std::size_t(width) * std::size_t(height), Colour{0, 0, 0, 1})
{
}

bool Canvas::IsOpaque() const
{
    for (const Colour& pixel : pixels)
        if (pixel[3] < 0.999f)
            return false;
    return true;
}

} // namespace NfContent
