// Image decoding, texture level planning, grey expansion and mip averaging. Image files
// are made with FreeImage's own writers so every decoder path sees a real file.

#include "core/collections/Bitmap.h"
#include "io/Exception.h"
#include "io/IoTestSupport.h"
#include "io/VirtualFileMan.h"
#include "platform/images/Images.h"
#include "toolbox/entities/base/resources/TextureLevels.h"

#include <FreeImage.h>
#include <algorithm>
#include <cstring>

namespace Korvane::Tests
{
namespace
{

using Collections::Bitmap;
using Korvane::Images::Images;
using Toolbox::Entities::Base::TextureLevels;

// Encodes a FreeImage bitmap with the given writer and frees it.
std::string Encode(FIBITMAP* image, FREE_IMAGE_FORMAT format)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    EXPECT_TRUE(FreeImage_SaveToMemory(format, image, memory, 0));
    BYTE* bytes = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &bytes, &size);
    std::string encoded(reinterpret_cast<const char*>(bytes), size);
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(image);
    return encoded;
}

// A 3 × 2 image whose top-left texel is (red 10, green 20, blue 30, alpha 40) and whose
// other texels are (x, y, 0, 255); FreeImage's rows run bottom-up.
FIBITMAP* Colour(unsigned bits)
{
    FIBITMAP* image = FreeImage_Allocate(3, 2, int(bits));
    for (unsigned y = 0; y < 2; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(image, int(1 - y));
        for (unsigned x = 0; x < 3; ++x, row += bits / 8)
        {
            bool first = x == 0 && y == 0;
            row[FI_RGBA_RED] = BYTE(first ? 10 : x);
            row[FI_RGBA_GREEN] = BYTE(first ? 20 : y);
            row[FI_RGBA_BLUE] = BYTE(first ? 30 : 0);
            if (bits == 32)
                row[FI_RGBA_ALPHA] = BYTE(first ? 40 : 255);
        }
    }
    return image;
}

FIBITMAP* Grey()
{
    FIBITMAP* image = FreeImage_Allocate(2, 2, 8);
    RGBQUAD* palette = FreeImage_GetPalette(image);
    for (int entry = 0; entry < 256; ++entry)
        palette[entry].rgbRed = palette[entry].rgbGreen = palette[entry].rgbBlue = BYTE(entry);
    FreeImage_GetScanLine(image, 1)[0] = 7; // top left
    FreeImage_GetScanLine(image, 0)[1] = 200;
    return image;
}

FIBITMAP* Paletted()
{
    FIBITMAP* image = Grey();
    FreeImage_GetPalette(image)[3].rgbRed = 255;
    return image;
}

class ImagesTest : public ScratchFolder
{
protected:
    std::unique_ptr<Bitmap> Load(const std::string& name, const std::string& bytes)
    {
        WriteHostFile(name, bytes);
        auto file = files.Open(Strings::FromUtf8(name), IO::OpenFlags::Read);
        return Images::Load(*file);
    }

    Core::VirtualFileMan files;
};

TEST_F(ImagesTest, DecodesEachFormatTopRowFirst)
{
    struct Case
    {
        const char* name;
        FREE_IMAGE_FORMAT format;
        unsigned bits;
    };
    const Case cases[] = {{"a.png", FIF_PNG, 24},   {"b.PNG", FIF_PNG, 32},
                          {"c.tga", FIF_TARGA, 32}, {"d.Targa", FIF_TARGA, 24},
                          {"e.tif", FIF_TIFF, 32},  {"f.tiff", FIF_TIFF, 24}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        auto bitmap = Load(test.name, Encode(Colour(test.bits), test.format));
        ASSERT_EQ(bitmap->Width(), 3);
        ASSERT_EQ(bitmap->Height(), 2);
        ASSERT_EQ(bitmap->ElementSize(), 4);
        const std::uint8_t* topLeft = bitmap->Row(0);
        EXPECT_EQ(topLeft[2], 10); // red
        EXPECT_EQ(topLeft[1], 20); // green
        EXPECT_EQ(topLeft[0], 30); // blue
        EXPECT_EQ(topLeft[3], test.bits == 32 ? 40 : 255);
        const std::uint8_t* lastTexel = bitmap->Row(1) + 2 * 4;
        EXPECT_EQ(lastTexel[2], 2);
        EXPECT_EQ(lastTexel[1], 1);
        EXPECT_EQ(lastTexel[3], 255);
    }

    // JPEG is lossy: a flat grey image stays near its value.
    FIBITMAP* flat = FreeImage_Allocate(16, 16, 24);
    for (unsigned y = 0; y < 16; ++y)
        std::memset(FreeImage_GetScanLine(flat, int(y)), 128, 48);
    auto jpeg = Load("g.jpe", Encode(flat, FIF_JPEG));
    ASSERT_EQ(jpeg->ElementSize(), 4);
    EXPECT_NEAR(jpeg->Row(15)[5 * 4 + 1], 128, 3);
}

TEST_F(ImagesTest, GreyImagesStayOneBytePerPixel)
{
    auto bitmap = Load("grey.png", Encode(Grey(), FIF_PNG));
    ASSERT_EQ(bitmap->ElementSize(), 1);
    EXPECT_EQ(bitmap->Row(0)[0], 7);
    EXPECT_EQ(bitmap->Row(1)[1], 200);

    auto argb = TextureLevels::ToArgb(*bitmap);
    ASSERT_EQ(argb->ElementSize(), 4);
    const std::uint8_t expected[] = {200, 200, 200, 255};
    EXPECT_EQ(std::memcmp(argb->Row(1) + 4, expected, 4), 0);
    EXPECT_EQ(argb->Row(0)[0], 7);
    EXPECT_EQ(argb->Row(0)[3], 255);
}

TEST_F(ImagesTest, Failures)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::u16string message;
    };
    const Case cases[] = {
        {"x.abc", "", u"Images::Load: Unknown file format: \u00ABABC\u00BB"},
        {"x.bmp", Encode(Colour(24), FIF_BMP), u"Images::Load: Unknown/Unsupported file format."},
        {"x.gif", "GIF89a", u"Images::Load: Unknown/Unsupported file format."},
        // The library's own reason when it gives one.
        {"x.png", "not a png at all",
         u"Cannot decode image \u00AB./x.png\u00BB: the image library cannot read it"},
        {"x.jpg", "", u"Cannot decode image \u00AB./x.jpg\u00BB: Empty input file"},
        {"p.png", Encode(Paletted(), FIF_PNG), u"Paletted bitmaps are not supported currently."},
        {"w.tif", Encode(FreeImage_AllocateT(FIT_UINT16, 2, 2), FIF_TIFF),
         u"Images::Load: FreeImage_GetImageType returned unknown image type."},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::u16string described =
            ExpectThrows<IO::FileException>([&] { Load(test.name, test.bytes); }, test.message);
        EXPECT_NE(Utf8(described).find(test.name), std::string::npos) << Utf8(described);
    }
}

// The TIFF decoder under the image library complains about every tag it does not know
// (some fifty for a TIFF the library wrote itself): the complaints about one file make
// one line that names it, not a line each.
TEST_F(ImagesTest, TheLibrarysWarningsAboutAFileAreOneLineNamingIt)
{
    std::string tiff = Encode(Colour(32), FIF_TIFF);
    testing::internal::CaptureStderr();
    std::unique_ptr<Bitmap> bitmap = Load("w.tif", tiff);
    std::string told = testing::internal::GetCapturedStderr();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 3);
    if (told.empty())
        return; // a TIFF library that does not complain
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_EQ(told.rfind("Image \u00AB./w.tif\u00BB: the image library warned: ", 0), 0u) << told;
}

TEST(TextureLevels, PlansFirstLevelAndMipChain)
{
    struct Case
    {
        std::uint32_t width, height;
        std::int32_t level, minimum, maximumLevels;
        std::uint32_t firstWidth, firstHeight, skipped, count;
    };
    const Case cases[] = {
        // Halved once; the mips stop when the smaller side reaches 64.
        {1024, 512, -1, 64, -1, 512, 256, 1, 3},
        {1024, 512, 0, 64, -1, 1024, 512, 0, 4},
        {1024, 512, 2, 64, -1, 1024, 512, 0, 4}, // a positive level never enlarges
        {1024, 512, -1, 64, 2, 512, 256, 1, 2},  // the texture's own limit
        {256, 128, -3, 64, -1, 128, 64, 1, 1},   // doubled back up to the minimum
        {32, 32, -2, 64, -1, 32, 32, 0, 1},      // already below the minimum
        {4, 4, 0, 0, -1, 4, 4, 0, 3},            // down to 1 × 1, not past it
        {3, 1000, -40, 2, -1, 1, 1, 9, 1},       // halving stops at 1 × 1
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << test.width << "x" << test.height << " level " << test.level);
        auto plan = TextureLevels::Compute(test.width, test.height, test.level, test.minimum,
                                           test.maximumLevels);
        EXPECT_EQ(plan.width, test.firstWidth);
        EXPECT_EQ(plan.height, test.firstHeight);
        EXPECT_EQ(plan.skippedHalvings, test.skipped);
        EXPECT_EQ(plan.levelCount, test.count);
    }
}

TEST(TextureLevels, HalvingAveragesBlocksAndClampsOddSides)
{
    // 3 × 3: the last column and row have no partner and pair with themselves.
    Bitmap source(3, 3, 4);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 3; ++x)
            for (int channel = 0; channel < 4; ++channel)
                source.Row(y)[x * 4 + channel] = std::uint8_t(10 * (3 * y + x) + channel + 3);
    auto half = TextureLevels::Halve(source);
    ASSERT_EQ(half->Width(), 1);
    ASSERT_EQ(half->Height(), 1);
    // Texels 0, 1, 3, 4: each value divided by 4 before summing.
    for (int channel = 0; channel < 4; ++channel)
    {
        int sum = 0;
        for (int texel : {0, 1, 3, 4})
            sum += (10 * texel + channel + 3) / 4;
        EXPECT_EQ(half->Row(0)[channel], sum) << channel;
    }

    // A one-texel-wide column halves its height only, averaging with itself sideways.
    Bitmap column(1, 4, 4);
    for (std::int32_t y = 0; y < 4; ++y)
        std::memset(column.Row(y), 40 * y, 4);
    auto thin = TextureLevels::Halve(column);
    ASSERT_EQ(thin->Width(), 1);
    ASSERT_EQ(thin->Height(), 2);
    EXPECT_EQ(thin->Row(0)[0], 20); // (0 + 0 + 40 + 40) / 4
    EXPECT_EQ(thin->Row(1)[3], 100);

    Bitmap single(1, 1, 4);
    std::memset(single.Row(0), 255, 4);
    EXPECT_EQ(TextureLevels::Halve(single)->Row(0)[2], 252); // 4 × (255 / 4)
}

} // namespace
} // namespace Korvane::Tests
