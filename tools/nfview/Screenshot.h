#pragma once
// Pictures read back from the device, written as PNG files.

#include <string>

namespace Korvane::GPU
{
struct Image;
}

namespace Corvel::Viewer::Screenshot
{

// Writes the ARGB picture (top row first) as a 24-bit PNG; false when it cannot be
// written.
bool WritePng(const Korvane::GPU::Image& image, const std::string& path);

} // namespace Corvel::Viewer::Screenshot
