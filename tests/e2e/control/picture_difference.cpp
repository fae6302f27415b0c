// picture_difference A.png B.png X0 Y0 X1 Y1: prints the mean absolute difference of the
// two pictures' red, green and blue channels (0 to 255) over the rectangle from (X0, Y0)
// to (X1, Y1), exclusive, top row 0; exits 2 when a picture cannot be read or the sizes
// differ.

#include <FreeImage.h>
#include <cstdio>
#include <cstdlib>

int main(int count, char** arguments)
{
    if (count != 7)
    {
        std::fprintf(stderr, "usage: picture_difference A.png B.png X0 Y0 X1 Y1\n");
        return 2;
    }
    FIBITMAP* loaded[2] = {FreeImage_Load(FIF_PNG, arguments[1], 0),
                           FreeImage_Load(FIF_PNG, arguments[2], 0)};
    if (!loaded[0] || !loaded[1])
        return 2;
    FIBITMAP* pictures[2] = {FreeImage_ConvertTo24Bits(loaded[0]),
                             FreeImage_ConvertTo24Bits(loaded[1])};
    unsigned width = FreeImage_GetWidth(pictures[0]), height = FreeImage_GetHeight(pictures[0]);
    if (width != FreeImage_GetWidth(pictures[1]) || height != FreeImage_GetHeight(pictures[1]))
        return 2;
    unsigned x0 = unsigned(std::atoi(arguments[3])), y0 = unsigned(std::atoi(arguments[4]));
    unsigned x1 = unsigned(std::atoi(arguments[5])), y1 = unsigned(std::atoi(arguments[6]));
    if (x1 > width)
        x1 = width;
    if (y1 > height)
        y1 = height;
    double sum = 0;
    unsigned long samples = 0;
    for (unsigned y = y0; y < y1; ++y)
    {
        // FreeImage keeps the bottom row first.
        BYTE* rows[2] = {FreeImage_GetScanLine(pictures[0], int(height - 1 - y)),
                         FreeImage_GetScanLine(pictures[1], int(height - 1 - y))};
        for (unsigned x = x0; x < x1; ++x)
            for (unsigned channel = 0; channel < 3; ++channel)
            {
                sum += std::abs(int(rows[0][x * 3 + channel]) - int(rows[1][x * 3 + channel]));
                ++samples;
            }
    }
    std::printf("%.2f\n", samples ? sum / double(samples) : 0.0);
    return 0;
}
