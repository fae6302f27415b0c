// The simple widgets built from layouts with the real DejaVu faces: labels (markup, a long
// word in a narrow label, drawing), images, check boxes and containers.

#include "WidgetTestSupport.h"
#include "gui/surfaces/widgets/ActiveLabel.h"
#include "gui/surfaces/widgets/AsynchronousSurface.h"
#include "gui/surfaces/widgets/CheckBox.h"
#include "gui/surfaces/widgets/Container.h"
#include "gui/surfaces/widgets/Graphical.h"
#include "gui/surfaces/widgets/Label.h"

#include <thread>

namespace Skein::Tests
{
namespace
{

using namespace Surfaces;

// Copies the label's current layout lines into UTF-8 strings so they can be compared with a vector
// literal; each call reads GetTextLayout again, so the result follows the latest text or size
// change.
std::vector<std::string> Lines(Functionality::FuncLabel& label)
{
    std::vector<std::string> lines;
    for (const std::u16string& line : label.GetTextLayout().lines)
        lines.push_back(ToUtf8(line));
    return lines;
}

TEST_F(WidgetTest, LabelsFromLayoutsShowBreaksAndEntitiesAndDrawTheirGlyphs)
{
    Style(R"(Label { font-family: "DejaVu Sans"; font-size: 12; text-colour: ffffffff; })");
    // The attribute holds "&amp;amp;" and "&lt;br/&gt;": reading the XML leaves "&amp;" and
    // "<br/>", and the label's own markup replacement then turns these into "&" and a line break,
    // which is why two lines are expected.
    auto* label = dynamic_cast<Label*>(Layout(R"(
<Surface Type="Label" ID="Greeting">
  <Alignment Position="10 10 auto auto" Dimensions="120 60"/>
  <Label><Text Text="Bread &amp;amp; salt&lt;br/&gt;for the road"/>
         <Properties TextClip="clip" Linecount="max 3"/></Label>
</Surface>)"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Lines(*label), (std::vector<std::string>{"Bread & salt", "for the road"}));
    // A frame is run before the first draw.
    Frame(-1, -1);
    desktop->Draw();
    // With the label at (10, 10), rows 10–23 hold the first 12-pixel line and rows 24–39 the
    // second, so rows 50–69 and the columns left of x = 10 must stay at 0.
    EXPECT_GT(PixelsNot(0, 10, 10, 120, 14), 20) << "the first line's glyphs are drawn";
    EXPECT_GT(PixelsNot(0, 10, 24, 120, 16), 20) << "and the second line's below it";
    EXPECT_EQ(PixelsNot(0, 10, 50, 120, 20), 0) << "nothing below two lines";
    EXPECT_EQ(PixelsNot(0, 0, 0, 10, 100), 0) << "nothing left of the label";
}

// Three pixels are narrower than any glyph with its "-", so every line takes one character: the 11
// characters of "Breadcrumbs" give 11 lines, and only the last has no "-".
TEST_F(WidgetTest, ALongWordInANarrowLabelIsSplitAndTheLayoutEnds)
{
    Style(R"(Label { font-family: "DejaVu Sans"; font-size: 12; text-line-count: infinite; })");
    auto* label = Surface::Create<Label>(desktop.get(), u"narrow");
    label->SetPixelPlace(0, 0, 3, 20);
    label->SetText(u"Breadcrumbs");
    const auto& lines = label->GetTextLayout().lines;
    ASSERT_EQ(lines.size(), 11u) << "one character per line when nothing fits";
    EXPECT_EQ(ToUtf8(lines[0]), "B-");
    EXPECT_EQ(ToUtf8(lines[10]), "s");

    // At 40 pixels wide the word still does not fit on one line, and with the line count set to
    // auto the 20-pixel height decides how many lines are kept.
    label->SetPixelPlace(0, 0, 40, 20);
    label->SetProperty(u"text-line-count", u"auto");
    EXPECT_EQ(label->GetTextLayout().lines.size(), 1u) << "20 pixels hold one 12-pixel line";
    EXPECT_TRUE(label->GetTextLayout().cut);
}

TEST_F(WidgetTest, TextPropertiesComeFromStylesAndCapitalsAndQuotesApply)
{
    // The CSS string itself contains the double quotes; GetText returns the text without them,
    // while GetShownText also applies text-capitalize, which here gives every letter in capitals.
    Style(R"(#Shout { text: "\"quiet words\""; text-capitalize: capitalize; })");
    auto* label = Surface::Create<Label>(desktop.get(), u"Shout");
    EXPECT_EQ(ToUtf8(label->GetText()), "quiet words") << "the double quotes are removed";
    EXPECT_EQ(ToUtf8(label->GetShownText()), "QUIET WORDS");
}

TEST_F(WidgetTest, ACheckBoxPressedTwiceEndsUncheckedHavingChangedTwice)
{
    auto* box = dynamic_cast<CheckBox*>(Layout(R"(
<Surface Type="CheckBox" ID="Sugar"><Alignment Position="20 20 auto auto" Dimensions="10 10"/>
</Surface>)"));
    ASSERT_NE(box, nullptr);
    // (25, 25) lies inside the 10 × 10 box placed at (20, 20).
    Click(25, 25);
    EXPECT_EQ(box->GetState(), CheckBox::State::Checked);
    EXPECT_TRUE(box->HasAdjective(u"Set"));
    Click(25, 25);
    EXPECT_EQ(box->GetState(), CheckBox::State::Unchecked);
    EXPECT_FALSE(box->HasAdjective(u"Set"));
    // Only events with these two names are compared, each written as "ID:name".
    EXPECT_EQ(Take({"OnChanged", "OnPressed"}), (Events{"Sugar:OnChanged", "Sugar:OnChanged"}))
        << "a press toggles instead of firing OnPressed";

    // From the undecided state, marked by the "Confused" adjective, one click gives Unchecked
    // rather than Checked.
    box->SetUndecided();
    EXPECT_TRUE(box->HasAdjective(u"Confused"));
    Click(25, 25);
    EXPECT_EQ(box->GetState(), CheckBox::State::Unchecked) << "undecided becomes unchecked";
    EXPECT_FALSE(box->HasAdjective(u"Confused"));
}

TEST_F(WidgetTest, ImagesAreDrawnStretchedAndTintedByTheImageColour)
{
    // A one-pixel red image in an 8 × 8 place covers pixels 0–7 in each direction when stretched,
    // so (8, 8) lies outside it and keeps the value 0.
    WriteHostFile("ui/images/red.tga", TargaFile(1, 1, {0xFFFF0000u}));
    Style(R"(@Content-Path: "./ui/images/";)");
    auto* image = dynamic_cast<Graphical*>(Layout(R"(
<Surface Type="Graphical" ID="Red"><Alignment Position="0 0 auto auto" Dimensions="8 8"/>
  <Graphical Image="red.tga"/></Surface>)"));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->GetImage(), nullptr);
    Frame(-1, -1);
    desktop->Draw();
    EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(7, 7), 0xFFFF0000u);
    EXPECT_EQ(Pixel(8, 8), 0u);
    image->SetProperty(u"image-colour", u"ff7f7f7f");
    desktop->Draw();
    // With 7f in each tint channel, red 0xFF comes out as 0x7F and green and blue stay 0; alpha is
    // masked off.
    EXPECT_EQ(Pixel(3, 3) & 0x00FFFFFFu, 0x007F0000u);
    image->SetProperty(u"image", u"none");
    EXPECT_EQ(image->GetImage(), nullptr);
}

// The child at (10, 4) of size 30 × 20 ends at 40 and 24 in the container's coordinates, which
// become the container's width and height.
TEST_F(WidgetTest, AContainerFitsItselfAroundItsChildren)
{
    auto* container = dynamic_cast<Container*>(Layout(R"(
<Surface Type="Container" ID="Shelf">
  <Alignment Position="5 5 auto auto" Dimensions="1 1" ResizeToContent="resize"/>
  <Surface Type="ActiveLabel" ID="Jar"><Alignment Position="10 4 auto auto" Dimensions="30 20"/>
  </Surface>
</Surface>)"));
    ASSERT_NE(container, nullptr);
    Frame(-1, -1);
    EXPECT_EQ(container->GetPlace(), (Drawing::Rect{5, 5, 40, 24}));
    // The added surface at (0, 50) of size 10 × 10 reaches 60 down, so the height grows to 60
    // while the width stays 40.
    auto* added = Surface::Create<Surface>(nullptr, u"Loaf");
    added->SetPixelPlace(0, 50, 10, 10);
    container->AddChild(added);
    Frame(-1, -1);
    EXPECT_EQ(container->GetPlace(), (Drawing::Rect{5, 5, 40, 60}));
}

TEST_F(WidgetTest, AnAsynchronousSurfaceShowsThePictureAnotherThreadSubmittedAtTheNextFrame)
{
    auto* view = dynamic_cast<AsynchronousSurface*>(Layout(R"(
<Surface Type="AsynchronousSurface" ID="Map"><Alignment Position="0 0 auto auto" Dimensions="4 4"/>
</Surface>)"));
    ASSERT_NE(view, nullptr);
    // Both pictures are submitted, and the thread is joined, before any frame runs, so the frame
    // has two submissions to choose from.
    std::thread painter(
        [view]
        {
            for (std::uint32_t colour : {0xFF0000FFu, 0xFF00FF00u})
            {
                auto picture = std::make_unique<Drawing::Picture>(2, 2);
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 2; ++x)
                        picture->At(x, y) = colour;
                view->SubmitPicture(std::move(picture));
            }
        });
    painter.join();
    EXPECT_EQ(view->GetShownPicture(), nullptr) << "nothing is taken before a frame";
    // Only a frame takes a submitted picture; the green one submitted last is shown, stretched
    // from 2 × 2 over the 4 × 4 place.
    Frame(-1, -1);
    ASSERT_NE(view->GetShownPicture(), nullptr);
    desktop->Draw();
    EXPECT_EQ(Pixel(3, 3), 0xFF00FF00u) << "the newest picture, stretched";
}

} // namespace
} // namespace Skein::Tests
