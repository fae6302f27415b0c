// Windows from the window loader: appearance options, dragging by the title bar, resizing
// not below the minimum, minimizing to the title bar, closing and coming to the front,
// all driven with the real button input.

#include "WidgetTestSupport.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/Window.h"

namespace Skein::Tests
{
namespace
{

using namespace Surfaces;

// Wraps the given Window elements in a Windows root, writes them to windows.xml in the scratch
// folder, opens it through the file manager and passes the root element to Window::Load with the
// desktop as parent.
class WindowTest : public WidgetTest
{
protected:
    Window* Load(const std::string& xml)
    {
        WriteHostFile("windows.xml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Windows>" + xml + "</Windows>");
        // The path is relative to the working folder, which is the scratch folder that
        // WriteHostFile wrote into.
        std::unique_ptr<Korvane::IO::IFile> file =
            files.Open(u"./windows.xml", Korvane::IO::OpenFlags::Read);
        Korvane::IO::XmlDocument document(*file);
        return Window::Load(*document.GetRootElement(), desktop.get());
    }
};

TEST_F(WindowTest, AppearanceOptionsChooseTheParts)
{
    // Without a nested Window element there is no title bar and no resize handle, and the Label
    // child is placed under the content surface, not under the window itself.
    Window* plain =
        Load(R"(<Window ID="Plain"><Alignment Position="0 0 auto auto" Dimensions="60 50"/>
  <Surface Type="Label" ID="Inside"/></Window>)");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->HasAdjective(u"NoTitle")) << "no Window option: no title bar";
    EXPECT_FALSE(plain->GetTitlebar()->IsShown());
    EXPECT_FALSE(plain->GetPart(u"Resize")->IsShown());
    EXPECT_EQ(plain->FindByName(u"Inside")->GetParent(), plain->GetContent());

    Window* full =
        Load(R"(<Window ID="Full"><Alignment Position="0 0 auto auto" Dimensions="60 50"/>
  <Window><Appearance Titlebar="true" CloseButton="true" Title="Pantry"/></Window></Window>)");
    EXPECT_FALSE(full->HasAdjective(u"NoTitle"));
    EXPECT_TRUE(full->HasAdjective(u"Maximized"));
    EXPECT_TRUE(full->GetPart(u"Close")->IsShown());
    EXPECT_TRUE(full->GetPart(u"Resize")->IsShown());
    EXPECT_EQ(ToUtf8(full->GetTitleLabel()->GetText()), "Pantry");
    // The title bar here is 10 pixels high: the close button takes the last 10 of the 60 pixels,
    // and the content fills the 40 rows below the bar.
    EXPECT_EQ(full->GetPart(u"Close")->GetPlace(), (Drawing::Rect{50, 0, 10, 10}));
    EXPECT_EQ(full->GetContent()->GetPlace(), (Drawing::Rect{0, 10, 60, 40}));

    Window* bare = Load(R"(<Window ID="Bare"><Window><Appearance Titlebar="true"
  CloseButton="false" ResizeButton="false"/></Window></Window>)");
    EXPECT_FALSE(bare->GetPart(u"Close")->IsShown());
    EXPECT_FALSE(bare->GetPart(u"Resize")->IsShown());
    EXPECT_TRUE(bare->GetPart(u"Minimize")->IsShown());

    // An unknown surface type makes the whole load fail; the outer message belongs to the window
    // loader and the innermost one names the type.
    std::unique_ptr<Korvane::Debug::Exception> error =
        Thrown([&] { Load(R"(<Window ID="Bad"><Surface Type="Nonsense"/></Window>)"); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(ToUtf8(error->GetMessage()), "Cannot load Window from XML Nodes");
    EXPECT_EQ(Innermost(error.get()), "Surface type of 'Nonsense' is unknown.");
}

TEST_F(WindowTest, DraggingTheTitleBarMovesAndTheResizeHandleStopsAtTheMinimum)
{
    Window* window =
        Load(R"(<Window ID="W"><Alignment Position="20 20 auto auto" Dimensions="80 60"/>
  <Window><Appearance Titlebar="true" minDimensions="50 30"/></Window></Window>)");
    // Drag by the title bar from (30, 25) by (+15, +7).
    Frame(30, 25);
    Press();
    Frame(30, 25);
    Frame(30, 25);
    // Moving by (+15, +7) gives the place (35, 27) seen after the release.
    Frame(45, 32);
    EXPECT_TRUE(window->HasAdjective(u"Dragged"));
    Release();
    Frame(45, 32);
    EXPECT_FALSE(window->HasAdjective(u"Dragged"));
    EXPECT_EQ(window->GetPlace(), (Drawing::Rect{35, 27, 80, 60}));

    // The resize handle sits in the bottom-right corner (desktop 105–115, 77–87).
    Frame(110, 82);
    Press();
    Frame(110, 82);
    Frame(110, 82);
    Frame(60, 40); // 50 left and 42 up: 30 × 18 asked, 50 × 30 kept
    EXPECT_TRUE(window->HasAdjective(u"Resized"));
    // Only the size changes: the top-left corner stays at (35, 27).
    EXPECT_EQ(window->GetPlace(), (Drawing::Rect{35, 27, 50, 30}));
    Release();
    Frame(60, 40);
    EXPECT_FALSE(window->HasAdjective(u"Resized"));
}

TEST_F(WindowTest, MinimizingLeavesTheTitleBarAndCloseHides)
{
    Window* window = Load(R"(<Window ID="W"><Alignment Position="0 0 auto auto" Dimensions="80 60"/>
  <Window><Appearance Titlebar="true" CloseButton="true"/></Window></Window>)");
    // With a 14-pixel title bar the buttons are 14 × 14: close at 66–80 and minimize at 52–66, so
    // (55, 5) hits minimize.
    window->SetProperty(u"titlebar-height", u"14");
    Active* minimize = window->GetPart(u"Minimize");
    Drawing::Rect button = minimize->GetDesktopRect();
    EXPECT_EQ(button, (Drawing::Rect{52, 0, 14, 14}));
    Click(55, 5);
    EXPECT_TRUE(window->IsMinimized());
    EXPECT_EQ(window->GetPlace().height, 14) << "as high as its title bar";
    EXPECT_TRUE(window->HasAdjective(u"Minimized"));
    EXPECT_FALSE(window->HasAdjective(u"Maximized"));
    // While minimized the width is applied but the height stays that of the title bar; after
    // restoring, the height is the 60 from before minimizing, not the 200 asked.
    window->SetWindowSize(90, 200);
    EXPECT_EQ(window->GetPlace().height, 14);
    EXPECT_EQ(window->GetPlace().width, 90);
    Click(65, 5); // the minimize button moved with the wider title bar: 62–76
    EXPECT_EQ(window->GetPlace().height, 60);
    EXPECT_TRUE(window->HasAdjective(u"Maximized"));

    // Takes the events recorded so far, so that the next Take sees only what the close click
    // fires.
    Take();
    // At 90 wide the close button spans 76–90.
    Click(85, 5);
    EXPECT_EQ(Take({"OnClose"}), (Events{"W:OnClose"}));
    EXPECT_FALSE(window->IsShown());
}

TEST_F(WindowTest, TheTitleButtonsDrawTheirSignsInTheGlyphColour)
{
    // Close at 60–90 and minimize at 30–60 in a 30-pixel title bar; black squares.
    Style("Window #Titlebar .Button { background: square; background-colour: ff000000; }");
    // In a 90-wide window with a 30-pixel bar, the close button covers 60–90 and minimize covers
    // 30–60, as the comment above says.
    Window* window = Load(R"(<Window ID="W"><Alignment Position="0 0 auto auto" Dimensions="90 60"/>
  <Window><Appearance Titlebar="true" CloseButton="true"/></Window></Window>)");
    window->SetProperty(u"titlebar-height", u"30");
    // bright tests one channel above 0xE0, chosen by the shift: 16 is red, 8 green, 0 blue; dark
    // requires all three colour channels to be 0.
    auto bright = [this](int x, int y, int shift) { return (Pixel(x, y) >> shift & 0xFF) > 0xE0; };
    auto dark = [this](int x, int y) { return (Pixel(x, y) & 0xFFFFFF) == 0; };
    Frame(-1, -1);
    desktop->Draw();
    EXPECT_TRUE(dark(74, 14) && dark(45, 18)) << "no glyph colour: no sign";

    Style("Window #Titlebar .Button { glyph-colour: ffffffff; }\n"
          "Window #Titlebar .Button:Hover { glyph-colour: ff00ff00; }");
    Frame(-1, -1);
    desktop->Draw();
    // The cross: both diagonals through the middle (75, 15), nothing between their arms
    // nor in the corners.
    for (auto [x, y] : {std::pair{74, 14}, {71, 11}, {78, 11}, {71, 18}, {78, 18}})
        EXPECT_TRUE(bright(x, y, 16)) << x << ", " << y;
    for (auto [x, y] : {std::pair{74, 11}, {71, 14}, {61, 1}, {88, 28}})
        EXPECT_TRUE(dark(x, y)) << x << ", " << y;
    // The bar: two whole rows low in the middle third (40–50), sharp above and below.
    for (int x : {41, 45, 49})
        EXPECT_TRUE(bright(x, 18, 0) && bright(x, 19, 0) && dark(x, 17) && dark(x, 20)) << x;
    EXPECT_TRUE(dark(45, 15) && dark(35, 18) && dark(55, 18));

    // Under the cursor the sign takes the hover colour.
    Frame(75, 5);
    desktop->Draw();
    EXPECT_TRUE(bright(74, 14, 8) && !bright(74, 14, 16));
    EXPECT_TRUE(bright(45, 18, 16)) << "the minimize button is not hovered";
}

TEST_F(WindowTest, APressBringsAWindowToTheFront)
{
    // Here Load returns the window named Back; Top is loaded after it and starts as the desktop's
    // last child with the "Front" adjective.
    Window* back =
        Load(R"(<Window ID="Back"><Alignment Position="0 0 auto auto" Dimensions="60 60"/>
</Window><Window ID="Top"><Alignment Position="30 30 auto auto" Dimensions="60 60"/></Window>)");
    auto* top = dynamic_cast<Window*>(desktop->FindByName(u"Top"));
    Frame(10, 10);
    EXPECT_TRUE(top->HasAdjective(u"Front"));
    EXPECT_FALSE(back->HasAdjective(u"Front"));
    Click(40, 40); // where both overlap: the top one stays in front
    EXPECT_EQ(desktop->GetChildren().back(), top);
    // (10, 10) is covered only by Back, so the press moves it to the end of the desktop's children
    // and the "Front" adjective moves with it.
    Click(10, 10);
    EXPECT_EQ(desktop->GetChildren().back(), back);
    EXPECT_TRUE(back->HasAdjective(u"Front"));
    EXPECT_FALSE(top->HasAdjective(u"Front"));
}

} // namespace
} // namespace Skein::Tests
