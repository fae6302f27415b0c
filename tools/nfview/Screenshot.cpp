/*
 * Copies a picture read back from the device into a 24-bit FreeImage bitmap row by row, then saves
 * it as PNG and unloads the bitmap whether or not the save succeeded.
 */
#include "tools/nfview/Screenshot.h"

#include "platform/gpu/Types.h"

#include <FreeImage.h>

namespace Corvel::Viewer::Screenshot
{

bool WritePng(const Korvane::GPU::Image& image, const std::string& path)
{
    if (image.width == 0 || image.height == 0)
        return false;
    FIBITMAP* bitmap = FreeImage_Allocate(int(image.width), int(image.height), 24);
    if (!bitmap)
        return false;
    for (std::uint32_t y = 0; y < image.height; ++y)
    {
        // FreeImage's rows run bottom-up.
        BYTE* row = FreeImage_GetScanLine(bitmap, int(image.height - 1 - y));
        for (std::uint32_t x = 0; x < image.width; ++x)
        {
            std::uint32_t pixel = image.Pixel(x, y);
            BYTE* texel = row + x * 3;
            // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte is
            // dropped, so 0xFF336699 becomes 33, 66, 99.
            texel[FI_RGBA_RED] = BYTE(pixel >> 16);
            texel[FI_RGBA_GREEN] = BYTE(pixel >> 8);
            texel[FI_RGBA_BLUE] = BYTE(pixel);
        }
    }
    bool written = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_DEFAULT) != FALSE;
    FreeImage_Unload(bitmap);
    return written;
}

} // namespace Corvel::Viewer::Screenshot
