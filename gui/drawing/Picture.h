#pragma once
// A 32-bit GUI picture: pixels 0xAARRGGBB, AA the pixel's opacity in the finished image.
// The desktop draws into one of its own size; layers and loaded images are pictures too.

#include "core/collections/Bitmap.h"

#include <cstdint>

namespace Skein::Drawing
{

using Picture = Korvane::Collections::TypeBitmap<std::uint32_t>;

} // namespace Skein::Drawing
