// The GUI renderer on the device: the golden scene drawn over a frame, uploads of only
// what changed, the Control key holding the picture, and the wait for an update at a new
// size after the window changed size.

#include "core/tasks/PriorityGroup.h"
#include "gui/GoldenScene.h"
#include "io/IoTestSupport.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/input/KeyRecord.h"
#include "platform/input/keys/Normal.h"
#include "platform/os/VirtualKeys.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "toolbox/tools/SkeinRenderer.h"

namespace
{

using Korvane::Graphical::Testing::Eventually;
using Skein::Tests::Golden::Caption;
namespace Golden = Skein::Tests::Golden;

// The colour each frame is cleared to before the GUI is drawn. Pixels are compared after OR-ing in
// 0xFF000000, so whatever alpha byte the read-back holds does not matter, and a match means no
// opaque GUI pixel covers that spot.
constexpr std::uint32_t FrameColour = 0xFF204060u;

// Each test gets a 320 by 200 window, a scratch working folder holding the golden scene's files,
// and a renderer bound to the desktop and to the Normal key handler's output, so Control
// transitions handed to that handler reach the renderer.
class SkeinRendererTest : public Korvane::Graphical::Testing::GraphicsFixture
{
protected:
    // The window size the graphics fixture starts from; 320 by 200 is what the first test asserts
    // and what the resize test later changes to 240 by 160.
    void Configure(Korvane::Collections::KeyValues& settings) override
    {
        settings.SetInt("Resolution/Window Width", 320);
        settings.SetInt("Resolution/Window Height", 200);
    }

    void SetUp() override
    {
        GraphicsFixture::SetUp();
        // The previous working folder is kept so TearDown can return to it before deleting the
        // scratch folder.
        previous = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvelle-skein-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place and returns null on failure; the assertion stops
        // setup before any relative path is used.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        // Everything after this uses relative paths such as "./fonts", so the scratch folder must
        // be current before the scene's folder is prepared and the fonts are loaded.
        std::filesystem::current_path(scratch);
        Golden::PrepareFolder();
        fonts = std::make_unique<Korvane::Text::FontManager>(files);
        fonts->LoadFolder(u"./fonts");
        desktop = std::make_unique<Skein::Surfaces::Desktop>(&files, fonts.get());
        renderer = std::make_unique<Toolbox::Tools::SkeinRenderer>(&group, nullptr);
        renderer->SetDesktop(desktop.get());
        renderer->BindKeys(keys.Output());
        Golden::BuildScene(*desktop, files);
        // (-1, -1) lies outside the 320 by 200 desktop, so the cursor is over no surface.
        desktop->SetCursor(-1, -1);
    }

    void TearDown() override
    {
        // Objects are released in reverse order of creation: the renderer first, since it was
        // given the desktop, then the desktop, then the fonts the desktop was given.
        renderer.reset();
        desktop.reset();
        fonts.reset();
        // The scratch folder is left before it is removed; the error_code overload of remove_all
        // reports failures into `ignored` instead of throwing.
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
        GraphicsFixture::TearDown();
    }

    // One frame: the "3D" picture (a clear), the GUI over it; then the back buffer.
    Korvane::GPU::Image Frame(bool readBack = true)
    {
        Korvane::GPU::Image image;
        {
            Korvane::Graphical::DeviceUse use(*manager);
            Korvane::GPU::Device* device = manager->GetDevice();
            std::lock_guard<Korvane::GPU::DeviceMutex> hold(device->Mutex());
            device->BeginScene();
            manager->Clear(Korvane::Graphical::ClearFlags::Target |
                               Korvane::Graphical::ClearFlags::Depth,
                           FrameColour, 1.0f);
            renderer->Render();
            device->EndScene();
            // Frames used only to drive updates skip the read-back and return a default image.
            if (readBack)
            {
                // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a
                // function that returns a value.
                EXPECT_EQ(device->ReadBackBuffer(image), Korvane::GPU::Result::Ok);
            }
        }
        return image;
    }

    // Frames until an update started after this call has finished and its picture is on
    // screen (the frame after a finished update uploads it).
    Korvane::GPU::Image Settled()
    {
        std::uint64_t before = renderer->GetCompletedUpdates();
        EXPECT_TRUE(Eventually(
            [&]
            {
                Frame(false);
                // Two completed updates past `before` are needed because the first may have
                // started before this call. Only the second is sure to have started after it, and
                // a later frame then uploads it. A pending resize must also be over.
                return renderer->GetCompletedUpdates() >= before + 2 &&
                       !renderer->IsWaitingForResize();
            }));
        return Frame();
    }

    void Control(std::uint8_t transition)
    {
        // The key record is fed to the handler as if it came from its input, so the renderer sees
        // the same Control transition a real key press would give.
        Korvane::Input::KeyRecord record{Korvane::OS::VK_CONTROL, transition, nullptr};
        keys.Accept(keys.Input(), &record);
    }

    static Golden::Image AsImage(const Korvane::GPU::Image& frame)
    {
        // Alpha is forced opaque so the golden comparison sees the frame's colours only.
        Golden::Image image{int(frame.width), int(frame.height), {}};
        for (std::uint32_t pixel : frame.pixels)
            image.pixels.push_back(pixel | 0xFF000000u);
        return image;
    }

    std::filesystem::path previous;
    std::filesystem::path scratch;
    Korvane::Core::VirtualFileMan files;
    Korvane::Tasks::PriorityGroup group{nullptr, 0, 1000};
    Korvane::Input::Keys::Normal keys;
    std::unique_ptr<Korvane::Text::FontManager> fonts;
    std::unique_ptr<Skein::Surfaces::Desktop> desktop;
    std::unique_ptr<Toolbox::Tools::SkeinRenderer> renderer;
};

TEST_F(SkeinRendererTest, TheGoldenSceneIsDrawnOverTheFrame)
{
    Korvane::GPU::Image frame = Settled();
    ASSERT_EQ(frame.width, 320u);
    ASSERT_EQ(frame.height, 200u);
    EXPECT_TRUE(Golden::MatchesPicture(AsImage(frame), "over-frame.png", 3));
    // Where the GUI is transparent the frame shows; where it is opaque the GUI does.
    EXPECT_EQ(frame.Pixel(5, 195) | 0xFF000000u, FrameColour);
    // Every opaque pixel of the GUI's picture reaches its own pixel of the frame (a quad
    // half a pixel off samples texel borders: text tears and the picture moves a pixel).
    const Skein::Drawing::Picture& picture = desktop->GetPicture();
    int opaque = 0, moved = 0;
    for (std::uint32_t y = 0; y < frame.height; ++y)
        for (std::uint32_t x = 0; x < frame.width; ++x)
            if (picture.At(std::int32_t(x), std::int32_t(y)) >> 24 == 0xFF)
            {
                ++opaque;
                // Counts opaque picture pixels whose RGB differs from the frame at the same
                // coordinate; the bool adds 0 or 1.
                moved += (frame.Pixel(x, y) & 0xFFFFFF) !=
                         (picture.At(std::int32_t(x), std::int32_t(y)) & 0xFFFFFF);
            }
    // More than 10000 checked pixels ensures the zero-moved result covers a large area rather than
    // passing on an almost empty picture.
    EXPECT_GT(opaque, 10000);
    EXPECT_EQ(moved, 0);
}

TEST_F(SkeinRendererTest, OnlyChangedRowsAreUploadedAndAStillGuiUploadsNothing)
{
    Settled();
    EXPECT_GE(renderer->GetUploadCount(), 1u);
    // Uploaded rows accumulate: after the first settle they equal the picture height, 200.
    EXPECT_EQ(renderer->GetUploadedRows(), 200u) << "the whole picture once";
    std::uint64_t uploads = renderer->GetUploadCount();
    for (int frame = 0; frame < 5; ++frame)
        Settled();
    EXPECT_EQ(renderer->GetUploadCount(), uploads) << "nothing changed, nothing uploaded";

    desktop->FindByName(u"title")->SetProperty(u"text", u"Changed", nullptr);
    Korvane::GPU::Image frame = Settled();
    EXPECT_EQ(renderer->GetUploadCount(), uploads + 1);
    // Cumulative rows: 200 from the first upload plus 20 for the changed title gives 220, so only
    // the title's rows went up.
    EXPECT_EQ(renderer->GetUploadedRows(), 200u + 20u) << "the title's 20 rows";
    (void)frame;
}

TEST_F(SkeinRendererTest, HoldingControlKeepsTheLastPictureOnScreen)
{
    Settled();
    std::uint64_t uploads = renderer->GetUploadCount();
    Control(Korvane::Input::KeyState::Pressed);
    desktop->FindByName(u"panel")->SetProperty(u"visibility", u"hidden", nullptr);
    // Updates still complete while Control is held, but none is uploaded; the panel hidden
    // meanwhile therefore still shows at (200, 150).
    Korvane::GPU::Image held = Settled();
    EXPECT_EQ(renderer->GetUploadCount(), uploads);
    EXPECT_NE(held.Pixel(200, 150) | 0xFF000000u, FrameColour) << "the panel still shows";
    Control(Korvane::Input::KeyState::Released);
    // After release the area around (200, 150) is invalidated, so the next update redraws it
    // without the panel and the upload count rises.
    desktop->InvalidateArea({150, 60, 150, 120});
    Korvane::GPU::Image released = Settled();
    EXPECT_GT(renderer->GetUploadCount(), uploads);
    EXPECT_EQ(released.Pixel(200, 150) | 0xFF000000u, FrameColour);
}

TEST_F(SkeinRendererTest, AfterTheWindowChangesSizeTheGuiWaitsForAnUpdateAtTheNewSize)
{
    Settled();
    Apply(
        [](Korvane::Collections::KeyValues& edits)
        {
            edits.SetInt("Resolution/Window Width", 240);
            edits.SetInt("Resolution/Window Height", 160);
        });
    // Apply has already resized the manager by this point, so the renderer has a new size to
    // notice.
    ASSERT_EQ(manager->GetWidth(), 240);
    // The frame that notices the new size draws no GUI.
    std::uint64_t before = renderer->GetCompletedUpdates();
    ASSERT_TRUE(Eventually(
        [&]
        {
            Korvane::GPU::Image frame = Frame();
            // Frames are drawn until one is both 240 wide and taken while the renderer waits for
            // an update at the new size; only that frame is checked for missing GUI.
            if (renderer->IsWaitingForResize() && frame.width == 240)
            {
                EXPECT_EQ(frame.Pixel(100, 100) | 0xFF000000u, FrameColour)
                    << "no GUI while waiting";
                return true;
            }
            return false;
        }));
    EXPECT_EQ(desktop->Width(), 240);
    // Settled requires the wait to be over, so this frame carries a GUI drawn at 240 wide.
    Korvane::GPU::Image frame = Settled();
    EXPECT_GT(renderer->GetCompletedUpdates(), before);
    EXPECT_FALSE(renderer->IsWaitingForResize());
    EXPECT_EQ(frame.width, 240u);
    EXPECT_NE(frame.Pixel(100, 100) | 0xFF000000u, FrameColour)
        << "the GUI is back at the new size";
}

} // namespace
