// The world's loading overlay: the bars the values "L" and "P" ask for, and the
// overlay's surfaces showing them on a real desktop, drawn in software.

#include "tests/gui/GuiTestSupport.h"

#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/ProgressBar.h"
#include "toolbox/entities/base/ui/OverlayBars.h"
#include "toolbox/entities/base/ui/OverlayWidgets.h"
#include "toolbox/entities/base/world/LoadingOverlayValues.h"

#include <cmath>
#include <limits>

namespace Toolbox::Entities::Tests
{
namespace
{

using Base::UI::OverlayBars;
using Base::UI::OverlayWidgets;

// Each case gives the two values Read takes and the bars it should show, including positions
// clamped to 0 to 1000 and the sign.
TEST(OverlayBarsTest, TheValuesLAndPPickTheBarsTheirPositionsAndTheSign)
{
    struct Case
    {
        float loading, preloading;
        bool loadingShown;
        std::int32_t loadingPosition;
        std::u16string_view sign;
        bool preloadShown;
        std::int32_t preloadPosition;
    } cases[] = {
        {0.0f, -1.0f, true, 0, OverlayBars::LoadingText, false, 0},
        {0.25f, -1.0f, true, 250, OverlayBars::LoadingText, false, 0},
        {1.0f, 0.5f, true, 1000, OverlayBars::LoadingText, true, 500},
        {1.7f, 2.0f, true, 1000, OverlayBars::LoadingText, true, 1000},
        {-2.0f, 0.0f, true, 0, OverlayBars::UnloadingText, true, 0},
        {0.3f - 2.0f, -0.5f, true, 300, OverlayBars::UnloadingText, false, 0},
        {-1.0f, -1.0f, true, 1000, OverlayBars::UnloadingText, false, 0},
        {-2.01f, 0.125f, false, 0, OverlayBars::LoadingText, true, 125},
        {-3.0f, -1.0f, false, 0, OverlayBars::LoadingText, false, 0},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), false, 0,
         OverlayBars::LoadingText, false, 0},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(std::to_string(entry.loading) + " " + std::to_string(entry.preloading));
        OverlayBars bars = OverlayBars::Read(entry.loading, entry.preloading);
        EXPECT_EQ(bars.loadingShown, entry.loadingShown);
        EXPECT_EQ(bars.preloadShown, entry.preloadShown);
        // Position and sign are checked only for a shown bar; a hidden bar's fields are left
        // unchecked.
        if (entry.loadingShown)
        {
            EXPECT_EQ(bars.loadingPosition, entry.loadingPosition);
            EXPECT_EQ(bars.loadingText, entry.sign);
        }
        if (entry.preloadShown)
        {
            EXPECT_EQ(bars.preloadPosition, entry.preloadPosition);
        }
    }
}

TEST(OverlayBarsTest, TheWorldsSideWritesWhatTheOverlayReads)
{
    // SetLoading takes whether to show, the fraction and whether it is unloading; SetPreloading
    // takes whether to show and the fraction.
    Base::LoadingOverlayValues values;
    values.SetLoading(true, 0.4f, false);
    values.SetPreloading(false, 0.9f);
    // 0.4 read back gives 400 with the loading sign, and the preload bar is hidden because it was
    // set not shown.
    EXPECT_EQ(OverlayBars::Read(values.GetLoading(), values.GetPreloading()),
              (OverlayBars{true, 400, OverlayBars::LoadingText, false, 0}));
    values.SetLoading(true, 0.75f, true);
    values.SetPreloading(true, 0.9f);
    // With unloading set, 0.75 gives 750 with the unloading sign, and the shown preload gives 900.
    EXPECT_EQ(OverlayBars::Read(values.GetLoading(), values.GetPreloading()),
              (OverlayBars{true, 750, OverlayBars::UnloadingText, true, 900}));
    values.SetLoading(false, 0.5f, false);
    EXPECT_FALSE(OverlayBars::Read(values.GetLoading(), values.GetPreloading()).loadingShown);
}

class OverlayWidgetsTest : public Skein::Tests::GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Widget places and pixels below are checked against this 640 by 480 desktop.
        desktop->SetSize(640, 480);
    }
};

TEST_F(OverlayWidgetsTest, TheBarsShowMoveAndHideAndAreDrawn)
{
    // The empty bar is drawn dark grey and its filled part white, so the pixels show how far it is
    // filled.
    Style(".LoadingBar { background: square; background-colour: ff202020; }\n"
          "#Block { background: square; background-colour: ffffffff; }");
    // The carrier covers the whole desktop, as the world's overlay window does.
    auto* carrier = Skein::Surfaces::Surface::Create<Skein::Surfaces::Surface>(desktop.get(), u"GameUIOverlay");
    carrier->SetPixelPlace(0, 0, 640, 480);
    OverlayWidgets widgets(carrier);
    EXPECT_FALSE(widgets.GetLoadingElement()->IsShown()) << "both start hidden";
    EXPECT_FALSE(widgets.GetPreloadElement()->IsShown());
    // The loading bar's frame sits at x 110, y 380, 420 wide and 52 high.
    EXPECT_EQ(widgets.GetLoadingElement()->GetDesktopRect(), (Skein::Drawing::Rect{110, 380, 420, 52}));
    EXPECT_TRUE(widgets.GetLoadingSign()->HasClassWord(u"LoadingBarSign"));
    EXPECT_TRUE(widgets.GetPreloadSign()->HasClassWord(u"LoadingBarSign"));

    // 0.5 sets the loading progress to 500 of 1000.
    widgets.Apply(OverlayBars::Read(0.5f, -1.0f));
    Frame(-1, -1);
    desktop->Draw();
    EXPECT_TRUE(widgets.GetLoadingElement()->IsShown());
    EXPECT_EQ(widgets.GetLoadingProgress()->GetMaximum(), 1000);
    EXPECT_EQ(widgets.GetLoadingProgress()->GetCurrent(), 500);
    EXPECT_EQ(widgets.GetLoadingSign()->GetText(), u"#Menu/Main/PoliteLoading");
    // The bar runs from x 118 to 522: half of it is filled.
    EXPECT_EQ(Pixel(118 + 100, 418), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(118 + 300, 418), 0xFF202020u);

    // 0.9 - 2 is -1.1, unloading at 900; x 418 is about 74 % along the bar, inside the fill.
    widgets.Apply(OverlayBars::Read(0.9f - 2.0f, 0.25f));
    Frame(-1, -1);
    desktop->Draw();
    EXPECT_EQ(widgets.GetLoadingSign()->GetText(), u"#Menu/Main/PoliteUnloading");
    EXPECT_EQ(Pixel(118 + 300, 418), 0xFFFFFFFFu) << "unloading 90 %";
    EXPECT_TRUE(widgets.GetPreloadElement()->IsShown());
    EXPECT_EQ(widgets.GetPreloadProgress()->GetCurrent(), 250);

    // -3 and -1 hide both bars, and nothing is drawn where the bar was.
    widgets.Apply(OverlayBars::Read(-3.0f, -1.0f));
    Frame(-1, -1);
    desktop->Draw();
    EXPECT_FALSE(widgets.GetLoadingElement()->IsShown());
    EXPECT_FALSE(widgets.GetPreloadElement()->IsShown());
    EXPECT_EQ(Pixel(118 + 100, 418), 0u) << "nothing left where the bar was";
}

} // namespace
} // namespace Toolbox::Entities::Tests

#include "tests/toolbox/ui/MenuTestSupport.h"
#include "tests/toolbox/world/TestWorld.h"

#include "core/tasks/TaskManager.h"
#include "gui/surfaces/Active.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/entities/base/ui/GameUIOverlay.h"
#include "toolbox/entities/base/ui/WorldPauseMenu.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/common/CommonEntities.h"
#include "toolbox/entities/common/ScreenText.h"
#include "toolbox/entities/common/ScreenTextMenu.h"
#include "toolbox/entities/common/Subtitles.h"
#include "toolbox/entities/common/SubtitlesMenu.h"
#include "gui/surfaces/widgets/Label.h"

#include <atomic>
#include <thread>

namespace Toolbox::Tests
{
namespace
{

using Entities::Base::UI::GameUIOverlay;
using Entities::Base::UI::WorldPauseMenu;
using Skein::Surfaces::Surface;

// A pause menu layout: the window "Pause" and one resume button inside it.
const char* const PauseLayout = R"(<Menus>
  <PauseMenu>
    <Window ID="Pause" Class="PauseWindow">
      <Alignment Position="300 200 auto auto" Dimensions="200 120"/>
      <Surface Type="Active" ID="ButtonResume" Class="Button"><Alignment Position="20 20 auto auto" Dimensions="160 30"/></Surface>
    </Window>
  </PauseMenu>
</Menus>)";

class WorldPauseMenuTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // The pause menu looks for its layout in "Main Menu.xml".
        WriteLayout("Main Menu.xml", PauseLayout);
    }
};

TEST_F(WorldPauseMenuTest, OpensTransparentFadesInWhenShownAndReportsResumeOnce)
{
    int loads = 0;
    // The callback counts how often the menu reports that its load has ended.
    auto* menu = new WorldPauseMenu(desktop.get(), [&] { ++loads; });
    EXPECT_FALSE(menu->IsLoadFinished());
    // One GUI step builds the menu from its layout and calls the callback once.
    Step();
    EXPECT_TRUE(menu->IsLoadFinished());
    EXPECT_EQ(loads, 1);
    ASSERT_NE(menu->GetWindow(), nullptr);
    Skein::Surfaces::Window* window = menu->GetWindow();
    EXPECT_EQ(window->GetName(), u"Pause");
    // The menu starts fully transparent and ignores the mouse until it is shown.
    EXPECT_EQ(window->GetOpacity(), 0);
    EXPECT_FALSE(window->AcceptsMouse()) << "an invisible pause menu takes no clicks";

    Surface* resume = window->FindByName(u"ButtonResume");
    // A click on the invisible button leaves no resume request.
    ClickOn(resume);
    EXPECT_FALSE(menu->TakeResumeRequest());

    menu->SetShown(true);
    // Twenty steps are enough for the fade-in to reach full opacity.
    Steps(20);
    EXPECT_EQ(window->GetOpacity(), 255);
    EXPECT_TRUE(window->AcceptsMouse());
    ClickOn(resume);
    // TakeResumeRequest returns the request and clears it, so a second call returns false.
    EXPECT_TRUE(menu->TakeResumeRequest());
    EXPECT_FALSE(menu->TakeResumeRequest()) << "read and cleared";

    menu->SetShown(false);
    // A step after hiding leaves the window part-way faded, not yet at zero.
    Step();
    EXPECT_GT(window->GetOpacity(), 0) << "fading out";
    Steps(20);
    EXPECT_EQ(window->GetOpacity(), 0);

    menu->RequestClose();
    // Closing takes a few steps before the window leaves the desktop.
    Steps(3);
    EXPECT_EQ(desktop->FindByName(u"Pause"), nullptr) << "closed, and the menu went with its window";
}

TEST_F(WorldPauseMenuTest, ALayoutThatCannotBeLoadedStillEndsTheWait)
{
    int loads = 0;
    // The layout file does not exist, so building the menu fails inside the GUI step.
    auto* menu = new WorldPauseMenu(desktop.get(), [&] { ++loads; }, u"./data/ui/Missing.xml");
    // Thrown runs the step and returns the exception it raised.
    std::unique_ptr<Korvane::Debug::Exception> error = Skein::Tests::Thrown([&] { Step(); });
    ASSERT_TRUE(error);
    // Even the failed load ends the wait and calls the callback once.
    EXPECT_TRUE(menu->IsLoadFinished());
    EXPECT_EQ(loads, 1);
    // The failure ends the program's task; the test frees the menu itself.
    delete menu;
}

// A world on this test's desktop whose in-game menu is recorded, not built.
class MenuWorld : public Entities::Tests::TestWorld
{
public:
    using TestWorld::TestWorld;
    Skein::Surfaces::Desktop* guiDesktop = nullptr;
    std::vector<std::string> inGameMenu;
    using World::overlay;
    using World::pauseMenu;

protected:
    // Menus the world builds land on the test's desktop.
    Skein::Surfaces::Desktop* GetGuiDesktop() override { return guiDesktop; }
    // Opening and closing the in-game menu are only recorded, so the tests can check the order.
    void OpenInGameMenu() override { inGameMenu.push_back("open"); }
    void CloseInGameMenu() override { inGameMenu.push_back("close"); }
};

class WorldMenusTest : public WorldPauseMenuTest
{
protected:
    void SetUp() override
    {
        WorldPauseMenuTest::SetUp();
        // A task manager is created before the world, and TearDown drains and stops it.
        Korvane::Core::Root::Get()->CreateTaskManager(2);
        // The world's guiDesktop is set right after construction, before any menu is built.
        world = std::make_unique<MenuWorld>(&files);
        world->guiDesktop = desktop.get();
    }

    void TearDown() override
    {
        // The menus are closed and given GUI steps to finish before the world is deleted.
        if (world)
        {
            world->ClosePauseMenu();
            world->CloseOverlay();
            Steps(4);
            world.reset();
        }
        // Tasks still queued are run out before the threads stop and the desktop is torn down.
        Korvane::Core::Root::Get()->GetTaskManager()->Drain();
        Korvane::Core::Root::Get()->GetTaskManager()->StopThreads();
        WorldPauseMenuTest::TearDown();
    }

    // The menus' part of Initialise on a thread of its own while this thread runs the
    // GUI, as the GUI's update task would: the world's waits end when the menus are
    // built. (No resource manager: frames run as in the world's own tests.)
    void InitialiseWorld()
    {
        // Set by the starter thread once both menus exist; read by this thread to stop stepping
        // the GUI.
        std::atomic<bool> done{false};
        // CreateOverlay and CreatePauseMenu each block in WaitForMenus until GUI steps on this
        // thread have built the menu.
        std::thread starter([&] {
            world->CreateOverlay();
            world->WaitForMenus();
            world->CreatePauseMenu();
            world->WaitForMenus();
            done = true;
        });
        // After 50 ms with no GUI step, the starter must still be waiting for its overlay.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(done) << "the world waits until the GUI has built its overlay";
        // Up to 2000 steps of about 1 ms each; the loop ends as soon as both menus are built.
        for (int step = 0; step < 2000 && !done; ++step)
        {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        starter.join();
    }

    std::unique_ptr<MenuWorld> world;
};

TEST_F(WorldMenusTest, TheWorldWaitsForItsMenusAndTheOverlayShowsItsBars)
{
    InitialiseWorld();
    ASSERT_NE(world->overlay, nullptr);
    ASSERT_NE(world->pauseMenu, nullptr);
    EXPECT_TRUE(world->overlay->IsLoadFinished());
    EXPECT_TRUE(world->pauseMenu->IsLoadFinished());
    Surface* carrier = world->GetOverlayDesktop();
    ASSERT_NE(carrier, nullptr);
    // As the desktop's first child, the overlay is drawn behind every other window.
    EXPECT_EQ(desktop->GetChildren().front(), world->overlay->GetWindow()) << "behind every other menu";
    EXPECT_EQ(world->overlay->GetWindow()->GetName(), u"GameUIOverlay");
    EXPECT_EQ(world->overlay->GetWindow()->GetPlace(), (Skein::Drawing::Rect{0, 0, 800, 600}));
    // The pause menu's window is a child of the overlay's carrier, not of the desktop.
    EXPECT_EQ(world->pauseMenu->GetWindow()->GetParent(), carrier) << "the pause menu lives in the overlay";

    // The world's values reach the widgets on the next GUI step.
    world->GetOverlayValues().SetLoading(true, 0.5f, false);
    world->GetOverlayValues().SetPreloading(true, 0.75f);
    Step();
    Entities::Base::UI::OverlayWidgets* widgets = world->overlay->GetWidgets();
    EXPECT_TRUE(widgets->GetLoadingElement()->IsShown());
    EXPECT_EQ(widgets->GetLoadingProgress()->GetCurrent(), 500);
    EXPECT_EQ(widgets->GetPreloadProgress()->GetCurrent(), 750);
    world->GetOverlayValues().SetLoading(true, 0.2f, true);
    world->GetOverlayValues().SetPreloading(false, 0.0f);
    // After 30 steps the unloading sign shows at 200, and the preload bar is hidden.
    Steps(30);
    EXPECT_EQ(widgets->GetLoadingSign()->GetText(), u"#Menu/Main/PoliteUnloading");
    EXPECT_EQ(widgets->GetLoadingProgress()->GetCurrent(), 200);
    EXPECT_FALSE(widgets->GetPreloadElement()->IsShown());
}

TEST_F(WorldMenusTest, WithTheShippedLooksTheCarriersDrawNothingButWhatTheyHold)
{
    // The overlay, the subtitles and the screen texts are windows over the whole picture;
    // with the default window's panel they laid a dark veil over the scene.
    UseShippedUi();
    // Registers the common entity types, so that ScreenText and Subtitles can be loaded from the
    // scene file.
    Entities::Common::CommonEntities::Link();
    InitialiseWorld();
    WriteHostFile("scenes/carriers.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Scene><Entities>"
                  "<Entity type=\"ScreenText\" id=\"text\"><ScreenText id=\"Credits\"/></Entity>"
                  "<Entity type=\"Subtitles\" id=\"subtitles\"><Subtitles id=\"Band\" style=\"Subtitles\"/></Entity>"
                  "</Entities></Scene>");
    Entities::Base::Scene* scene = world->LoadScene(u"./scenes/carriers.xml", false, false);
    // Drain runs the scene's load tasks to the end before the frames start.
    Korvane::Core::Root::Get()->GetTaskManager()->Drain();
    ASSERT_TRUE(scene->IsLoaded());
    Entities::Interfaces::FrameInfo frame;
    frame.world = world.get();
    frame.frameTimeMs = 100;
    frame.frameTime = 0.1f;
    frame.viewport = {0, 0, 800, 600};
    // A full loading bar gives a visible mark to check against the empty carriers.
    world->GetOverlayValues().SetLoading(true, 1.0f, false);
    // Each round updates the scene and then steps the GUI, so the carriers are built and placed.
    for (int step = 0; step < 4; ++step)
    {
        scene->Update(&frame);
        Step();
    }
    // Each carrier has the carrier class, which the shipped style draws with no panel of its own.
    for (const char16_t* name : {u"GameUIOverlay", u"Credits", u"Band"})
    {
        Surface* carrier = desktop->FindByName(name);
        ASSERT_NE(carrier, nullptr) << Korvane::Strings::ToUtf8(name);
        EXPECT_TRUE(carrier->HasClassWord(Toolbox::UI::Menu::CarrierClass)) << Korvane::Strings::ToUtf8(name);
    }
    desktop->Draw();
    // Points spread over the 800 by 600 picture, away from the bar, must stay untouched.
    for (auto [x, y] : {std::pair{5, 5}, {400, 300}, {795, 595}, {400, 560}, {60, 420}})
        EXPECT_EQ(Pixel(x, y), 0u) << "nothing is held at " << x << ", " << y;
    // What they hold still shows: the full loading bar.
    Skein::Drawing::Rect bar = world->overlay->GetWidgets()->GetLoadingProgress()->GetDesktopRect();
    // Only the alpha byte is checked: the bar's middle is drawn fully opaque.
    EXPECT_EQ(Pixel(bar.x + bar.width / 2, bar.y + bar.height / 2) >> 24, 0xFFu);
    world->ReleaseScene(scene);
    Korvane::Core::Root::Get()->GetTaskManager()->Drain();
    // Releasing the scene closes its menus; draining and stepping let them go before TearDown.
    Steps(4);
}

TEST_F(WorldMenusTest, EscapePausesAndResumesThroughThePauseMenuAndTheInGameMenu)
{
    InitialiseWorld();
    WorldPauseMenu* pause = world->pauseMenu;
    // The press goes into the next frame's key list, which ReadInput hands to the world.
    world->Press(Korvane::Input::KeyState::Pressed);
    // One frame reads the pause key, which pauses the world, asks for the pause menu and opens the
    // in-game menu.
    world->Frame();
    EXPECT_TRUE(world->IsPaused());
    EXPECT_TRUE(pause->IsShownWanted());
    EXPECT_EQ(world->inGameMenu, (std::vector<std::string>{"open"}));
    Steps(20);
    EXPECT_EQ(pause->GetWindow()->GetOpacity(), 255);

    ClickOn(pause->GetWindow()->FindByName(u"ButtonResume"));
    // The next frame takes the resume request from the click, which resumes the world and closes
    // the in-game menu.
    world->Frame();
    EXPECT_FALSE(world->IsPaused()) << "the resume button's request was taken";
    EXPECT_FALSE(pause->IsShownWanted());
    EXPECT_EQ(world->inGameMenu, (std::vector<std::string>{"open", "close"}));

    // Two presses in two frames pause and then resume with the key alone.
    world->Press(Korvane::Input::KeyState::Pressed);
    world->Frame();
    world->Press(Korvane::Input::KeyState::Pressed);
    world->Frame();
    EXPECT_FALSE(world->IsPaused());
    EXPECT_EQ(world->inGameMenu, (std::vector<std::string>{"open", "close", "open", "close"}));

    world->Press(Korvane::Input::KeyState::Pressed);
    world->Frame();
    EXPECT_TRUE(pause->IsShownWanted());
    // An exit request while paused leaves the world paused but no longer asks for the pause menu.
    world->RequestExit(false);
    world->Frame();
    EXPECT_TRUE(world->IsPaused());
    EXPECT_FALSE(pause->IsShownWanted()) << "an exit fades out without the pause menu";
}

TEST_F(WorldMenusTest, ScreenTextAndSubtitlesShowTheirSceneRequestsOnTheOverlay)
{
    Entities::Common::CommonEntities::Link();
    InitialiseWorld();
    WriteHostFile("scenes/screen.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Scene><Entities>"
                  "<Entity type=\"ScreenText\" id=\"text\"><ScreenText id=\"Credits\"/></Entity>"
                  "<Entity type=\"Subtitles\" id=\"subtitles\"><Subtitles id=\"Band\"/></Entity>"
                  "</Entities></Scene>");
    Entities::Base::Scene* scene = world->LoadScene(u"./scenes/screen.xml", false, false);
    Korvane::Core::Root::Get()->GetTaskManager()->Drain();
    ASSERT_TRUE(scene->IsLoaded());
    Entities::Interfaces::FrameInfo frame;
    frame.world = world.get();
    frame.frameTimeMs = 100;
    frame.frameTime = 0.1f;
    // The viewport is set apart from the whole picture, so it can be seen whether the credits
    // window follows it.
    frame.viewport = {100, 50, 400, 300};
    // One scene update and one GUI step, the pair a running world makes each frame.
    auto sceneFrame = [&] {
        scene->Update(&frame);
        Step();
    };
    sceneFrame();
    sceneFrame();
    Surface* carrier = world->GetOverlayDesktop();
    Surface* credits = desktop->FindByName(u"Credits");
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->GetParent(), carrier);
    // The credits window takes the frame's viewport as its place.
    EXPECT_EQ(credits->GetPlace(), (Skein::Drawing::Rect{100, 50, 400, 300})) << "follows the viewport";
    // Behind the bars and the pause menu, the later one furthest back.
    ASSERT_GE(carrier->GetChildren().size(), 4u);
    // The screen text's window is the carrier's first child, with the subtitles' window next.
    EXPECT_EQ(carrier->GetChildren()[0], credits);
    EXPECT_EQ(carrier->GetChildren()[1], desktop->FindByName(u"Band"));

    // QueueTriggerNow delivers the parameters to the named entity; here a label "Title" that fades
    // in over 100, and a line that lasts 0.3 s.
    scene->QueueTriggerNow(nullptr, u"text", "AddSurface", u"Surface { Type: Label; ID: Title }; Meta { Fade: 100 }");
    scene->QueueTriggerNow(nullptr, u"subtitles", "PushSubtitle", u"Text: [timeleft: 0.3]Hello");
    sceneFrame();
    sceneFrame();
    Surface* title = credits->FindByName(u"Title");
    ASSERT_NE(title, nullptr);
    auto* subtitles = dynamic_cast<Entities::Common::Subtitles*>(scene->FindByName(Entities::Base::OptionalWString(u"subtitles")));
    ASSERT_NE(subtitles, nullptr);
    ASSERT_NE(subtitles->GetMenu(), nullptr);
    Skein::Surfaces::Label* line = subtitles->GetMenu()->GetLines()->GetCurrentLabel();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetText(), u"Hello");
    // A full viewport, and five frames of 0.1 s, 0.5 s in all, run past the line's 0.3 s.
    frame.viewport = {0, 0, 800, 600};
    for (int step = 0; step < 5; ++step)
        sceneFrame();
    EXPECT_EQ(subtitles->GetMenu()->GetLines()->GetCurrentLabel(), nullptr) << "its 0.3 s are up";
    // The credits window has moved to the new viewport, and the title has fully faded in.
    EXPECT_EQ(credits->GetPlace(), (Skein::Drawing::Rect{0, 0, 800, 600}));
    EXPECT_EQ(title->GetOpacity(), 255);

    // A fade of 0 removes the title without a fade-out, within the next two frames.
    scene->QueueTriggerNow(nullptr, u"text", "RemoveSurface", u"ID: Title; Fade: 0");
    sceneFrame();
    sceneFrame();
    EXPECT_EQ(credits->FindByName(u"Title"), nullptr);

    // Unloading the scene closes both menus; they leave the overlay and delete themselves.
    world->ReleaseScene(scene);
    Korvane::Core::Root::Get()->GetTaskManager()->Drain();
    // Draining and stepping let the closed menus leave the overlay before they are looked for.
    Steps(4);
    EXPECT_EQ(desktop->FindByName(u"Credits"), nullptr);
    EXPECT_EQ(desktop->FindByName(u"Band"), nullptr);
}

} // namespace
} // namespace Toolbox::Tests
