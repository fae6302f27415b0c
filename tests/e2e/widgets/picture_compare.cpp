// picture_compare EXPECTED.png DRAWN.png TOLERANCE [opaque]: counts the pixels whose
// channels differ by more than TOLERANCE (0 to 255) and prints the count and the first
// such pixel. All four channels are compared; with "opaque" only red, green and blue,
// and only where the expected picture is fully opaque (a GUI picture against a capture
// of the window, whose 3D frame shows through the GUI's transparent parts). Exits 0 when
// no pixel differs, 1 when some do, 2 when a picture cannot be read or the sizes differ.

#include <FreeImage.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

FIBITMAP* Load(const char* path)
{
    FIBITMAP* loaded = FreeImage_Load(FreeImage_GetFileType(path, 0), path, 0);
    if (!loaded)
        return nullptr;
    FIBITMAP* converted = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    return converted;
}

} // namespace

int main(int count, char** arguments)
{
    if (count != 4 && count != 5)
    {
        std::fprintf(stderr, "usage: picture_compare EXPECTED.png DRAWN.png TOLERANCE [opaque]\n");
        return 2;
    }
    bool opaqueOnly = count == 5 && std::strcmp(arguments[4], "opaque") == 0;
    int tolerance = std::atoi(arguments[3]);
    FIBITMAP* expected = Load(arguments[1]);
    FIBITMAP* drawn = Load(arguments[2]);
    if (!expected || !drawn)
    {
        std::fprintf(stderr, "cannot read %s\n", expected ? arguments[2] : arguments[1]);
        return 2;
    }
    unsigned width = FreeImage_GetWidth(expected), height = FreeImage_GetHeight(expected);
    if (width != FreeImage_GetWidth(drawn) || height != FreeImage_GetHeight(drawn))
    {
        std::fprintf(stderr, "sizes differ: %u x %u expected, %u x %u drawn\n", width, height,
                     FreeImage_GetWidth(drawn), FreeImage_GetHeight(drawn));
        return 2;
    }
    unsigned long beyond = 0, compared = 0;
    long firstX = -1, firstY = -1;
    for (unsigned y = 0; y < height; ++y)
    {
        // FreeImage keeps the bottom row first.
        const BYTE* rows[2] = {FreeImage_GetScanLine(expected, int(height - 1 - y)),
                               FreeImage_GetScanLine(drawn, int(height - 1 - y))};
        for (unsigned x = 0; x < width; ++x)
        {
            const BYTE* a = rows[0] + x * 4;
            const BYTE* b = rows[1] + x * 4;
            if (opaqueOnly && a[FI_RGBA_ALPHA] != 255)
                continue;
            ++compared;
            bool differs = false;
            for (unsigned channel = 0; channel < (opaqueOnly ? 3u : 4u); ++channel)
            {
                unsigned index = channel == 0   ? FI_RGBA_RED
                                 : channel == 1 ? FI_RGBA_GREEN
                                 : channel == 2 ? FI_RGBA_BLUE
                                                : FI_RGBA_ALPHA;
                differs = differs || std::abs(int(a[index]) - int(b[index])) > tolerance;
            }
            if (differs && beyond++ == 0)
            {
                firstX = long(x);
                firstY = long(y);
            }
        }
    }
    std::printf("%lu of %lu pixels differ", beyond, compared);
    if (beyond)
        std::printf(", the first at %ld, %ld", firstX, firstY);
    std::printf("\n");
    FreeImage_Unload(expected);
    FreeImage_Unload(drawn);
    return beyond ? 1 : 0;
}
