// The golden picture drawn headless: the fixture layout with its style sheet drawn by the
// desktop, compared with the checked-in PNG.

#include "GoldenScene.h"
#include "GuiTestSupport.h"
#include "gui/surfaces/Active.h"

namespace Skein::Tests
{
namespace
{

class GoldenPicture : public Korvane::Tests::ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        Golden::PrepareFolder();
        fonts = std::make_unique<Korvane::Text::FontManager>(files);
        fonts->LoadFolder(u"./fonts");
        desktop = std::make_unique<Surfaces::Desktop>(&files, fonts.get());
        desktop->SetSize(320, 200);
        Golden::BuildScene(*desktop, files);
    }
    void TearDown() override
    {
        desktop.reset();
        fonts.reset();
        ScratchFolder::TearDown();
    }

    Golden::Image Picture() const
    {
        const Drawing::Picture& picture = desktop->GetPicture();
        Golden::Image image{picture.Width(), picture.Height(), {}};
        for (int y = 0; y < picture.Height(); ++y)
            image.pixels.insert(image.pixels.end(), picture.Row(y),
                                picture.Row(y) + picture.Width());
        return image;
    }

    Korvane::Core::VirtualFileMan files;
    std::unique_ptr<Korvane::Text::FontManager> fonts;
    std::unique_ptr<Surfaces::Desktop> desktop;
};

TEST_F(GoldenPicture, TheFixtureLayoutDrawsAsTheCheckedInPicture)
{
    desktop->SetCursor(-1, -1);
    desktop->FrameUpdate(16);
    ASSERT_TRUE(desktop->Draw());
    EXPECT_TRUE(Golden::MatchesPicture(Picture(), "desktop.png", 2));
    // Hovering and pressing the button restyles it; redrawing only its place gives the
    // same picture as drawing everything again.
    desktop->SetCursor(140, 100);
    desktop->FrameUpdate(16);
    desktop->Draw();
    Golden::Image partial = Picture();
    desktop->InvalidateArea({0, 0, 320, 200});
    desktop->Draw();
    EXPECT_EQ(partial.pixels, Picture().pixels);
}

} // namespace
} // namespace Skein::Tests
