// Software drawing: the colour and shorthand syntaxes, the pixel rules, the square
// background and the outline border with and without images, layers for opacity below
// 255 and the dirty regions.

#include "GuiTestSupport.h"
#include "gui/drawing/Colour.h"
#include "gui/drawing/DrawContext.h"

namespace Skein::Tests
{
namespace
{

using Drawing::Colour;
using Drawing::DrawContext;
using Drawing::ParseColour;
using Drawing::ParseShorthand;
using Drawing::Sides;
using Surfaces::Surface;

// A prefix before "x" gives the blend alpha: "80x" gives 0x80, and "8x" doubles to 0x88. Three or
// four digits are each doubled, and six digits get a zero top byte. "none" gives a blend of 0.
TEST(ColourSyntax, ReadsBlendAlphaDoubledDigitsAndLongColours)
{
    struct Case
    {
        const char16_t* text;
        Colour expected;
    } cases[] = {
        {u"80xff0000ff", {0xFF0000FFu, 0x80}},
        {u"#f80", {0x00FF8800u, 0xFF}},
        {u"none", {0xFFFFFFFFu, 0}},
        {u"8f80", {0x88FF8800u, 0xFF}},
        {u"80ff8800", {0x80FF8800u, 0xFF}},
        {u"ff8800", {0x00FF8800u, 0xFF}},
        {u"#8xffffffff", {0xFFFFFFFFu, 0x88}},
        {u"fx1", {0x00000011u, 0xFF}},
        {u"", {0u, 0xFF}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(ParseColour(test.text), test.expected) << ToUtf8(test.text);
}

// Two values repeat as first/third and second/fourth. With three values, the fourth copies the
// second. Values past four are ignored.
TEST(ColourSyntax, TheShorthandSpreadsOneToFourValues)
{
    struct Case
    {
        const char16_t* text;
        Sides expected;
    } cases[] = {
        {u"2 4", {2, 4, 2, 4}},     {u"3", {3, 3, 3, 3}}, {u"1 2 3", {1, 2, 3, 2}},
        {u"1 2 3 4", {1, 2, 3, 4}}, {u"", {0, 0, 0, 0}},  {u"1 2 3 4 5", {1, 2, 3, 4}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(ParseShorthand(test.text), test.expected) << ToUtf8(test.text);
}

TEST(PixelRules, FillsMixByTheBlendAlphaAndTakeTheColourWholeOverTransparentPixels)
{
    struct Case
    {
        std::uint32_t below, colour, blend, expected;
    } cases[] = {
        {0x00000000u, 0xFF102030u, 0x80,
         0x80102030u}, // onto transparent: colour whole, top about half
        {0x12345678u, 0xFF102030u, 0, 0x12345678u},    // blend 0: nothing
        {0x12345678u, 0x00102030u, 255, 0x00102030u},  // blend 255: the colour as it is
        {0xFF000000u, 0xFFFF0000u, 0x80, 0xFF800000u}, // onto opaque black: half red
        {0xFFFFFFFFu, 0x00000000u, 0x80, 0x7F7F7F7Fu}, // a transparent colour still mixes
    };
    for (const Case& test : cases)
    {
        std::uint32_t pixel = test.below;
        DrawContext::FillPixel(pixel, test.colour, test.blend);
        EXPECT_EQ(pixel, test.expected)
            << std::hex << test.below << " " << test.colour << " " << test.blend;
    }
    // BlendPixel takes an image pixel with alpha 0, so the target pixel stays as it was.
    std::uint32_t pixel = 0x00000000u;
    DrawContext::BlendPixel(pixel, 0x00FF00FFu, 0xFFFFFFFFu, 255);
    EXPECT_EQ(pixel, 0u) << "transparent image pixels leave the target alone";
}

class SurfaceDrawing : public GuiTest
{
protected:
    // Creates a surface under parent at pixel place (x, y, width, height) relative to that parent.
    Surface* Boxed(Surface* parent, int x, int y, int width, int height, const char16_t* name = u"")
    {
        Surface* surface = Surface::Create<Surface>(parent, name);
        surface->SetPixelPlace(x, y, width, height);
        return surface;
    }
    // Writes a 2×2 red image, a 3×3 green image, and a 2×1 image with two different pixels, for
    // the styles below to load.
    void Images()
    {
        WriteHostFile("img/red2.tga", TargaFile(2, 2, std::vector<std::uint32_t>(4, 0xFFFF0000u)));
        WriteHostFile("img/green3.tga",
                      TargaFile(3, 3, std::vector<std::uint32_t>(9, 0xFF00FF00u)));
        WriteHostFile("img/halves.tga", TargaFile(2, 1, {0xFF000080u, 0xFF800000u}));
    }
};

TEST_F(SurfaceDrawing, ASquareWithoutBlendAlphaDrawsNothingNotEvenItsImages)
{
    Images();
    Style(R"(@Content-Path: "./img/"
#s { background: square; background-images:surface: red2.tga; background-images:left-top: red2.tga; })");
    Boxed(desktop.get(), 0, 0, 10, 10, u"s");
    // Draw returns true because a new surface made the desktop dirty. Without a background colour,
    // the blend alpha is zero and no pixel changes.
    ASSERT_TRUE(desktop->Draw());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(Pixel(x, y), 0u) << x << ", " << y;
}

TEST_F(SurfaceDrawing, ASquareWithASurfaceImageDrawsOnlyItsImages)
{
    Images();
    Style(R"(@Content-Path: "./img/"
#s { background: square; background-colour: ff00ff00; background-images:surface: halves.tga; })");
    Boxed(desktop.get(), 0, 0, 10, 4, u"s");
    desktop->Draw();
    // The 2×1 image is stretched over the whole 10×4 box, so columns 0–4 take its first pixel and
    // 5–9 its second. The green colour is never drawn.
    EXPECT_EQ(Pixel(0, 0), 0xFF000080u);
    EXPECT_EQ(Pixel(4, 3), 0xFF000080u);
    EXPECT_EQ(Pixel(5, 0), 0xFF800000u);
    EXPECT_EQ(Pixel(9, 3), 0xFF800000u);
    EXPECT_EQ(Pixel(10, 0), 0u);
}

TEST_F(SurfaceDrawing, ASquareFillsAroundItsCornerImages)
{
    Images();
    Style(R"(@Content-Path: "./img/"
#s { background: square; background-colour: ff0000ff;
     background-images:left-top: red2.tga; background-images:right-bottom: green3.tga;
     background-images:top: red2.tga; })");
    Boxed(desktop.get(), 10, 10, 10, 10, u"s");
    desktop->Draw();
    // The box covers desktop 10–19. The 2×2 red image fills 10–11 at the left-top corner, and the
    // 3×3 green image fills 17–19 at the right-bottom corner.
    EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(Pixel(11, 11), 0xFFFF0000u);
    EXPECT_EQ(Pixel(12, 10), 0xFF0000FFu);
    EXPECT_EQ(Pixel(10, 12), 0xFF0000FFu);
    EXPECT_EQ(Pixel(15, 10), 0xFF0000FFu) << "the edge slot is not drawn";
    EXPECT_EQ(Pixel(19, 19), 0xFF00FF00u);
    EXPECT_EQ(Pixel(17, 17), 0xFF00FF00u);
    EXPECT_EQ(Pixel(16, 19), 0xFF0000FFu);
    EXPECT_EQ(Pixel(19, 16), 0xFF0000FFu);
    EXPECT_EQ(Pixel(20, 20), 0u);
    EXPECT_EQ(Pixel(9, 9), 0u);
}

TEST_F(SurfaceDrawing, AnOutlineDrawsItsFourBarsAndStopsShortOfCornerImages)
{
    Images();
    Style(R"(@Content-Path: "./img/"
#plain { border: outline; border-colour: ffff00ff; border-thickness: 2 1; }
#framed { border: outline; border-colour: ffff00ff; border-images:left-top: green3.tga; })");
    Boxed(desktop.get(), 0, 0, 10, 10, u"plain");
    Boxed(desktop.get(), 20, 0, 10, 10, u"framed");
    desktop->Draw();
    const std::uint32_t bar = 0xFFFF00FFu;
    // With "2 1", the left and right bars are two pixels wide and the top and bottom bars one
    // pixel high, as the checks at x = 0, 1, 8 and y = 0, 9 show.
    EXPECT_EQ(Pixel(0, 5), bar);
    EXPECT_EQ(Pixel(1, 5), bar);
    EXPECT_EQ(Pixel(2, 5), 0u);
    EXPECT_EQ(Pixel(5, 0), bar);
    EXPECT_EQ(Pixel(5, 1), 0u);
    EXPECT_EQ(Pixel(8, 5), bar);
    EXPECT_EQ(Pixel(7, 5), 0u);
    EXPECT_EQ(Pixel(5, 9), bar);
    EXPECT_EQ(Pixel(5, 8), 0u);
    // With a left-top image the top bar starts after it and the left bar below it.
    EXPECT_EQ(Pixel(20, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(22, 2), 0xFF00FF00u);
    EXPECT_EQ(Pixel(23, 0), bar);
    EXPECT_EQ(Pixel(20, 3), bar);
    EXPECT_EQ(Pixel(23, 1), 0u);
    EXPECT_EQ(Pixel(29, 9), bar);
}

TEST_F(SurfaceDrawing, HalfOpacityCompositesOverlappingChildrenAsOneLayer)
{
    Style(R"(.Child { background: square; background-colour: ff204060; }
#group { opacity: 0.5; })");
    Surface* group = Boxed(desktop.get(), 0, 0, 100, 50, u"group");
    // The two children overlap at x 30–50. Both are drawn opaque into one layer, which is then
    // composited at half opacity.
    Surface* first = Boxed(group, 10, 10, 40, 20);
    first->SetClass(u"Child");
    Surface* second = Boxed(group, 30, 10, 40, 20);
    second->SetClass(u"Child");
    desktop->Draw();
    std::uint32_t alone = Pixel(15, 15), overlap = Pixel(35, 15);
    EXPECT_EQ(alone, overlap) << "the overlap is not darker";
    EXPECT_EQ(alone & 0xFFFFFF, 0x204060u);
    // 0.5 opacity gives an alpha near 127 over the transparent desktop, both where the children
    // overlap and where they do not.
    EXPECT_NEAR(double(alone >> 24), 127.0, 1.0);
    // (5, 5) is inside the group but outside both children. The group has no background, so the
    // pixel stays empty.
    EXPECT_EQ(Pixel(5, 5), 0u);
}

TEST_F(SurfaceDrawing, OnlyDirtyPlacesAreDrawnAndAMovedSurfaceRedrawsBothPlaces)
{
    Style("#s { background: square; background-colour: ff336699; }");
    Surface* surface = Boxed(desktop.get(), 10, 10, 20, 20, u"s");
    ASSERT_TRUE(desktop->Draw());
    // The pair is the first row and the end row drawn. The first draw covers the whole 100-row
    // desktop.
    EXPECT_EQ(desktop->TakeDrawnRows(), std::make_pair(0, 100));
    EXPECT_FALSE(desktop->Draw()) << "nothing changed, nothing drawn";
    EXPECT_EQ(desktop->TakeDrawnRows(), std::make_pair(0, 0));
    EXPECT_EQ(Pixel(15, 15), 0xFF336699u);

    surface->SetPixelPlace(100, 60, 20, 20);
    ASSERT_TRUE(desktop->Draw());
    EXPECT_EQ(Pixel(15, 15), 0u) << "the old place is cleared";
    EXPECT_EQ(Pixel(105, 65), 0xFF336699u);
    // The old place covered rows 10–30 and the new one rows 60–80, so one span from 10 to 80 holds
    // both.
    EXPECT_EQ(desktop->TakeDrawnRows(), std::make_pair(10, 80));

    // A surface that leaves the tree takes its picture with it.
    delete surface;
    // Deleting the surface marks its place dirty, so the next draw clears it.
    ASSERT_TRUE(desktop->Draw());
    EXPECT_EQ(Pixel(105, 65), 0u);
}

TEST_F(SurfaceDrawing, ChildrenAreClippedToTheirParents)
{
    Style(".Fill { background: square; background-colour: ffffffff; }");
    Surface* parent = Boxed(desktop.get(), 10, 10, 20, 20);
    // The parent spans desktop 10–29. The child starts at 20, 20 and would be 50 wide, but it is
    // cut at the parent's edge of 29.
    Surface* child = Boxed(parent, 10, 10, 50, 50);
    child->SetClass(u"Fill");
    desktop->Draw();
    EXPECT_EQ(Pixel(29, 29), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(30, 30), 0u);
    // (19, 19) is inside the parent but before the child begins. The parent has no style, so that
    // pixel stays empty.
    EXPECT_EQ(Pixel(19, 19), 0u);
}

} // namespace
} // namespace Skein::Tests
