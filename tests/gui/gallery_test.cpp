// The widget gallery (fixtures/gallery): every widget in one layout with its style sheet,
// drawn headless and compared with the checked-in picture, then tried with the mouse and
// keyboard and drawn again.

#include "GoldenScene.h"
#include "WidgetTestSupport.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/widgets/CheckBox.h"
#include "gui/surfaces/widgets/LabelField.h"
#include "gui/surfaces/widgets/ScrollBar.h"
#include "gui/surfaces/widgets/Window.h"

namespace Skein::Tests
{
namespace
{

using namespace Surfaces;

// Source folder of the gallery fixture. SetUp copies gallery.xml and gallery.cps from here into
// ./ui, and the desktop then reads them by those relative paths.
const std::filesystem::path Gallery =
    std::filesystem::path(CORVELLE_SOURCE_DIR) / "tests/gui/fixtures/gallery";

class GalleryTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The full-area invalidation at the end of the mouse test uses the same 320 × 186, so that
        // rectangle covers the whole desktop.
        desktop->SetSize(320, 186);
        std::filesystem::create_directories("ui");
        // overwrite_existing lets each test's SetUp copy again over the files an earlier test left
        // in ./ui.
        for (const char* name : {"gallery.xml", "gallery.cps"})
            std::filesystem::copy_file(Gallery / name, std::filesystem::path("ui") / name,
                                       std::filesystem::copy_options::overwrite_existing);
        desktop->LoadStyle(u"./ui/gallery.cps");
        std::unique_ptr<Korvane::IO::IFile> file =
            files.Open(u"./ui/gallery.xml", Korvane::IO::OpenFlags::Read);
        Korvane::IO::XmlDocument document(*file);
        const Korvane::IO::XmlNode* root = document.GetRootElement();
        // The window is built from the document's Windows element and kept in kitchen. The first
        // test asserts that it is not null.
        kitchen = Window::Load(*root->Find(u"Windows"), desktop.get());
        // Loads the surfaces inside the element named Gallery and adds them to the desktop.
        Layouts::LayoutLoader::LoadNamed(root, u"Gallery", desktop.get());
        // The result of the cast is dereferenced directly, so the loaded layouts must contain a
        // CheckBox named Salt. It is checked before either test draws.
        dynamic_cast<CheckBox*>(desktop->FindByName(u"Salt"))->SetChecked(true);
    }

    // Copies the desktop's picture row by row, from y = 0 down, into one flat pixel vector. A 320
    // × 186 desktop gives 59,520 values.
    Golden::Image Picture() const
    {
        const Drawing::Picture& picture = desktop->GetPicture();
        Golden::Image image{picture.Width(), picture.Height(), {}};
        for (int y = 0; y < picture.Height(); ++y)
            image.pixels.insert(image.pixels.end(), picture.Row(y),
                                picture.Row(y) + picture.Width());
        return image;
    }

    Window* kitchen = nullptr;
};

TEST_F(GalleryTest, TheGalleryDrawsAsTheCheckedInPicture)
{
    ASSERT_NE(kitchen, nullptr);
    // Runs a frame with the cursor at (-1, -1), outside the desktop, so nothing is under the
    // pointer when the golden picture is drawn.
    Frame(-1, -1);
    desktop->Draw();
    EXPECT_TRUE(Golden::MatchesPicture(Picture(), "../gallery/gallery.png", 2));
}

TEST_F(GalleryTest, TheGalleryIsTriedWithMouseAndKeyboard)
{
    // Type into the name field, tick the sugar, drag the heat bar's block, then drag the
    // window by its title bar: the widgets move with it.
    auto* name = dynamic_cast<LabelField*>(desktop->FindByName(u"Name"));
    Drawing::Rect field = name->GetDesktopRect();
    // The point is 5 pixels in from the field's right edge and 5 down from its top, in desktop
    // coordinates.
    Click(float(field.Right() - 5), float(field.y + 5));
    // The test expects exactly "Mira" afterwards, so the five backspaces must remove whatever text
    // the layout gave the field.
    Type(u"\b\b\b\b\bMira\r");
    Frame(-1, -1);
    EXPECT_EQ(ToUtf8(name->GetText()), "Mira");
    Drawing::Rect sugar = desktop->FindByName(u"Sugar")->GetDesktopRect();
    Click(float(sugar.x + 3), float(sugar.y + 3));
    // Ticking the box shows as the Set adjective on the Sugar surface.
    EXPECT_TRUE(desktop->FindByName(u"Sugar")->HasAdjective(u"Set"));

    auto* heat = dynamic_cast<ScrollBar*>(desktop->FindByName(u"Heat"));
    Drawing::Rect block = heat->GetScrollBlock()->GetDesktopRect();
    // The cursor rests 2 pixels inside the block's corner before the press, so the press lands on
    // the block. Two held frames then pass before the cursor moves 62 pixels right.
    Frame(float(block.x + 2), float(block.y + 2));
    Press();
    Frame(float(block.x + 2), float(block.y + 2));
    Frame(float(block.x + 2), float(block.y + 2));
    Frame(float(block.x + 2 + 62), float(block.y + 2));
    Release();
    Frame(float(block.x + 2 + 62), float(block.y + 2));
    // Only a lower bound of 30 is checked on the position's x after the 62-pixel drag.
    EXPECT_GT(heat->GetPosition().x, 30);

    Drawing::Rect before = name->GetDesktopRect();
    // The press at (30, 12) is on the window's title bar. Moving to (50, 20) drags the window by
    // (20, 8).
    Frame(30, 12);
    Press();
    Frame(30, 12);
    Frame(30, 12);
    Frame(50, 20);
    Release();
    Frame(50, 20);
    // The name field lies inside the dragged window, so its desktop rectangle shifts by the same
    // (20, 8).
    EXPECT_EQ(name->GetDesktopRect(), before.Moved(20, 8));
    desktop->Draw();
    // This first draw after the moves repaints only what changed. It is then compared with a
    // redraw of the whole invalidated desktop.
    Golden::Image partial = Picture();
    desktop->InvalidateArea({0, 0, 320, 186});
    desktop->Draw();
    EXPECT_EQ(partial.pixels, Picture().pixels)
        << "drawing only what changed gives the picture of a full redraw";
}

} // namespace
} // namespace Skein::Tests
