// Sized fonts and glyphs: the glyph cache, fallback faces, stand-ins for characters no
// face maps, transforms, kerning, and a line of text rendered into a bitmap.

#include "TextTestSupport.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontManager.h"
#include "platform/text/Glyph.h"
#include "platform/text/SizedFont.h"

#include <cmath>
#include <ft2build.h>
#include <memory>
#include <vector>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

namespace Korvane::Tests
{
namespace
{

using Text::FontFace;
using Text::FontManager;
using Text::FontSize;
using Text::FontTransform;
using Text::Glyph;
using Text::GlyphBitmap;
using Text::SizedFont;

// U+2983 (a white curly bracket) is in DejaVu Sans but not in DejaVu Serif; nothing in
// either maps a character of the last private-use plane.
constexpr char32_t SansOnly = 0x2983;
constexpr char32_t Unmapped = 0x10FFFD;

class SizedFontTest : public TextScratchFolder
{
protected:
    void SetUp() override
    {
        TextScratchFolder::SetUp();
        LinkFont("fonts", "DejaVuSans.ttf");
        LinkFont("fonts", "DejaVuSerif.ttf");
        WriteXml("fonts/Faces.xml", R"(<Fonts default="Sans">
  <Family name="Sans"><Face file="DejaVuSans.ttf"/></Family>
  <Family name="Serif"><Face file="DejaVuSerif.ttf"/></Family>
  <Family name="Serif Wide"><Face name="wide" file="DejaVuSerif.ttf"><Face file="DejaVuSans.ttf" scale="2"/></Face></Family>
</Fonts>)");
        fonts = std::make_unique<FontManager>(files);
        fonts->LoadFolder(u"./fonts");
    }

    void TearDown() override
    {
        fonts.reset();
        TextScratchFolder::TearDown();
    }

    // A sized font of the family's face; the font keeps its own reference to the face.
    std::unique_ptr<SizedFont> Sized(std::u16string_view family, float pixels,
                                     const FontTransform& transform = {})
    {
        FontFace* face = fonts->FindFace(u"", family);
        auto sized = fonts->CreateSizedFont(FontSize{pixels, pixels}, transform, *face);
        face->Release();
        return sized;
    }

    static std::int64_t Ink(const GlyphBitmap& bitmap)
    {
        std::int64_t sum = 0;
        for (std::uint32_t row = 0; row < bitmap.rows; ++row)
            for (std::uint32_t column = 0; column < bitmap.width; ++column)
                sum += bitmap.buffer[std::int64_t(row) * bitmap.pitch + column];
        return sum;
    }

    std::unique_ptr<FontManager> fonts;
};

TEST_F(SizedFontTest, CachedGlyphsAreKeptAndUncachedOnesBelongToTheCaller)
{
    auto font = Sized(u"Sans", 16);
    Glyph* first = font->GetGlyph(U'g', true);
    EXPECT_EQ(font->GetGlyph(U'g', true), first);
    EXPECT_NE(font->GetGlyph(U'h', true), first);

    std::unique_ptr<Glyph> uncached(font->GetGlyph(U'g', false));
    EXPECT_NE(uncached.get(), first);
    EXPECT_EQ(uncached->GetAdvanceX(), first->GetAdvanceX());
    EXPECT_EQ(&uncached->GetFont(), font.get());
    // Rendering twice hands back the first bitmap.
    const GlyphBitmap& bitmap = first->Render();
    EXPECT_EQ(&first->Render(), &bitmap);
    EXPECT_GT(Ink(bitmap), 0);
}

// Sized fonts of one face take turns with it: each glyph comes out at its own font's
// size whatever size the face was last asked at.
TEST_F(SizedFontTest, SizedFontsOfOneFaceKeepTheirOwnSizes)
{
    auto small = Sized(u"Sans", 16);
    auto large = Sized(u"Sans", 48);
    std::unique_ptr<Glyph> smallFirst(small->GetGlyph(U'H', false));
    std::unique_ptr<Glyph> largeFirst(large->GetGlyph(U'H', false));
    std::unique_ptr<Glyph> smallAgain(small->GetGlyph(U'H', false));
    std::unique_ptr<Glyph> largeAgain(large->GetGlyph(U'H', false));
    EXPECT_EQ(smallAgain->GetAdvanceX(), smallFirst->GetAdvanceX());
    EXPECT_EQ(largeAgain->GetAdvanceX(), largeFirst->GetAdvanceX());
    EXPECT_NEAR(largeFirst->GetAdvanceX(), 3 * smallFirst->GetAdvanceX(), 2);
    EXPECT_EQ(largeAgain->GetBox().bottom - largeAgain->GetBox().top,
              largeFirst->GetBox().bottom - largeFirst->GetBox().top);
}

TEST_F(SizedFontTest, FallbackFaceDrawsWhatTheMainFaceLacksAtItsScale)
{
    auto chained = Sized(u"Serif Wide", 24);
    auto serif = Sized(u"Serif", 24);
    auto sans = Sized(u"Sans", 24);

    // The main face draws what it has, unscaled.
    EXPECT_EQ(chained->GetGlyph(U'A', true)->GetAdvanceX(),
              serif->GetGlyph(U'A', true)->GetAdvanceX());
    EXPECT_NE(serif->GetGlyph(U'A', true)->GetAdvanceX(),
              sans->GetGlyph(U'A', true)->GetAdvanceX());

    // The fallback draws the rest at twice the size: its advance and box double.
    Glyph* fromFallback = chained->GetGlyph(SansOnly, true);
    Glyph* plain = sans->GetGlyph(SansOnly, true);
    EXPECT_GT(plain->GetAdvanceX(), 0);
    EXPECT_FLOAT_EQ(fromFallback->GetAdvanceX(), 2 * plain->GetAdvanceX());
    const auto wide = fromFallback->GetBox();
    const auto narrow = plain->GetBox();
    EXPECT_NEAR(wide.right - wide.left, 2 * (narrow.right - narrow.left), 1.0);
    EXPECT_NEAR(wide.bottom - wide.top, 2 * (narrow.bottom - narrow.top), 1.0);
}

TEST_F(SizedFontTest, UnmappedCharactersEndWithAnEmptyBox)
{
    // No face of the chain maps the character, nor character code 0: the stand-in is a
    // hollow box, shared by every unmapped character through the cache.
    auto font = Sized(u"Serif Wide", 32);
    Glyph* box = font->GetGlyph(Unmapped, true);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(font->GetGlyph(0x10FFFC, true), box);
    EXPECT_EQ(font->GetGlyph(0, true), box);
    EXPECT_GT(box->GetAdvanceX(), 0);

    const GlyphBitmap& bitmap = box->Render();
    ASSERT_GT(bitmap.width, 8u);
    ASSERT_GT(bitmap.rows, 8u);
    const auto at = [&](std::uint32_t column, std::uint32_t row)
    { return bitmap.buffer[std::int64_t(row) * bitmap.pitch + column]; };
    EXPECT_GT(at(0, bitmap.rows / 2), 128);                // left edge
    EXPECT_GT(at(bitmap.width - 1, bitmap.rows / 2), 128); // right edge
    EXPECT_GT(at(bitmap.width / 2, 0), 128);               // top edge
    EXPECT_EQ(at(bitmap.width / 2, bitmap.rows / 2), 0);   // hollow inside

    std::unique_ptr<Glyph> uncached(font->GetGlyph(Unmapped, false));
    EXPECT_NE(uncached.get(), box);
    EXPECT_EQ(uncached->GetAdvanceX(), box->GetAdvanceX());
}

TEST_F(SizedFontTest, TransformScalesAndMovesGlyphs)
{
    auto plain = Sized(u"Sans", 20);
    FontTransform wide;
    wide.values[0][0] = 2;     // twice as wide
    wide.values[2][0] = 3;     // 3 px to the right
    wide.values[2][1] = -1.5f; // 1.5 px down (FreeType's y points up)
    auto transformed = Sized(u"Sans", 20, wide);

    Glyph* reference = plain->GetGlyph(U'H', true);
    Glyph* moved = transformed->GetGlyph(U'H', true);
    EXPECT_FLOAT_EQ(moved->GetAdvanceX(), 2 * reference->GetAdvanceX());
    EXPECT_EQ(moved->GetAdvanceY(), 0);
    const auto before = reference->GetBox();
    const auto after = moved->GetBox();
    EXPECT_NEAR(after.left, 2 * before.left + 3, 0.05);
    EXPECT_NEAR(after.right, 2 * before.right + 3, 0.05);
    EXPECT_NEAR(after.top, before.top + 1.5, 0.05);
    EXPECT_NEAR(after.bottom, before.bottom + 1.5, 0.05);
    EXPECT_EQ(transformed->GetPixelWidth(), 20u);
}

TEST_F(SizedFontTest, KerningOfKnownPairsInPixels)
{
    // At 48 px DejaVu Sans kerns "AV" by -197/64 px and "To" by -522/64 px, DejaVu Serif
    // "To" by -239/64 px; unfitted kerning keeps these fractions and scales with the size.
    struct Case
    {
        std::u16string_view family;
        char32_t left;
        char32_t right;
        float size;
        float at48;
    };
    const Case cases[] = {
        {u"Sans", U'A', U'V', 48, -197.0f / 64},
        {u"Sans", U'T', U'o', 48, -522.0f / 64},
        {u"Sans", U'T', U'o', 16, -522.0f / 64},
        {u"Serif", U'T', U'o', 48, -239.0f / 64},
        {u"Sans", U'H', U'H', 48, 0},
    };
    for (const Case& test : cases)
    {
        auto font = Sized(test.family, test.size);
        const auto kerning = font->GetKerning(test.left, test.right);
        EXPECT_NEAR(kerning.x, test.at48 * test.size / 48, 1.0 / 64)
            << char(test.left) << char(test.right);
        EXPECT_EQ(kerning.y, 0);
    }
    // Scale of a fallback does not apply: kerning is the first face's.
    EXPECT_EQ(Sized(u"Serif Wide", 48)->GetKerning(U'T', U'o').x,
              Sized(u"Serif", 48)->GetKerning(U'T', U'o').x);
}

// Lays a line out with advances and kerning, draws each rendered glyph into a grey
// image at the pen, and checks the pen against the face's own advances and the ink
// against the glyph boxes.
TEST_F(SizedFontTest, RenderedLineHasInkWhereTheBoxesSay)
{
    const float size = 32;
    auto font = Sized(u"Sans", size);
    const std::u32string text = U"AVery Tidy ₤ine";
    const int width = 400;
    const int height = 64;
    const int baseline = 44;
    std::vector<std::uint8_t> image(width * height, 0);

    // The expected advances: the face's design advances at this size, which the default
    // hinting rounds to whole pixels.
    FT_Face face = font->GetChain().GetFace();
    float pen = 2;
    float expectedPen = 2;
    char32_t previous = 0;
    struct Placed
    {
        int left, top, right, bottom;
    };
    std::vector<Placed> boxes;
    for (char32_t character : text)
    {
        if (previous)
            pen += font->GetKerning(previous, character).x;
        Glyph* glyph = font->GetGlyph(character, true);
        FT_Fixed designAdvance = 0;
        ASSERT_EQ(FT_Get_Advance(face, FT_Get_Char_Index(face, character), FT_LOAD_NO_SCALE,
                                 &designAdvance),
                  0);
        EXPECT_NEAR(glyph->GetAdvanceX(), float(designAdvance) * size / 2048, 0.5f)
            << char(character);
        EXPECT_EQ(glyph->GetAdvanceX(), std::round(glyph->GetAdvanceX()));

        const auto box = glyph->GetBox();
        const GlyphBitmap& bitmap = glyph->Render();
        const int originX = int(std::lround(pen));
        for (std::uint32_t row = 0; row < bitmap.rows; ++row)
            for (std::uint32_t column = 0; column < bitmap.width; ++column)
            {
                const int x = originX + bitmap.left + int(column);
                const int y = baseline - bitmap.top + int(row);
                ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height);
                std::uint8_t& pixel = image[y * width + x];
                pixel = std::max(pixel, bitmap.buffer[std::int64_t(row) * bitmap.pitch + column]);
            }
        if (character != U' ')
            boxes.push_back(
                {originX + int(std::floor(box.left)), baseline + int(std::floor(box.top)),
                 originX + int(std::ceil(box.right)), baseline + int(std::ceil(box.bottom))});
        else
            EXPECT_EQ(bitmap.width * bitmap.rows, 0u);

        expectedPen += glyph->GetAdvanceX();
        if (previous)
            expectedPen += font->GetKerning(previous, character).x;
        pen += glyph->GetAdvanceX();
        previous = character;
    }
    EXPECT_FLOAT_EQ(pen, expectedPen);
    // "AV" and "Ty" are kerned closer together than their advances.
    EXPECT_LT(font->GetKerning(U'A', U'V').x, 0);

    const auto insideAnyBox = [&](int x, int y)
    {
        for (const Placed& box : boxes)
            if (x >= box.left && x < box.right && y >= box.top && y < box.bottom)
                return true;
        return false;
    };
    std::int64_t strayInk = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (image[y * width + x] && !insideAnyBox(x, y))
                strayInk += image[y * width + x];
    EXPECT_EQ(strayInk, 0);
    for (const Placed& box : boxes)
    {
        std::int64_t ink = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                ink += image[y * width + x];
        // Each glyph covers a good part of its box (a thin line covers little of a wide box).
        EXPECT_GT(ink, 255 * (box.right - box.left + box.bottom - box.top) / 2);
    }
    // The line ends where the advances say, with nothing drawn past the pen.
    for (int y = 0; y < height; ++y)
        for (int x = int(std::ceil(pen)) + 1; x < width; ++x)
            ASSERT_EQ(image[y * width + x], 0) << x << "," << y;
}

} // namespace
} // namespace Korvane::Tests
