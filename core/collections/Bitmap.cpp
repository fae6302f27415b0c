/*
 * Negative sizes clamp to zero before sizing: width 4, height -2, element size 4 gives stride 16
 * and an empty buffer.
 */
#include "core/collections/Bitmap.h"

#include <algorithm>

namespace Korvane::Collections
{

Bitmap::Bitmap(std::int32_t width, std::int32_t height, std::int32_t elementSize)
    : elementSize(std::max(elementSize, 0)), width(std::max(width, 0)), height(std::max(height, 0)),
      stride(this->width * this->elementSize),
      bytes(std::size_t(this->width) * std::size_t(this->height) * std::size_t(this->elementSize))
{
}

} // namespace Korvane::Collections
