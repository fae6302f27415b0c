// The world's frame without a window: scene sharing and release, scene switches, the
// frame time cap, pause and fade timing, the exit sequence, control handlers, debug
// elements, overlay values and the viewport and texture-quality tables.

#include "tests/toolbox/world/EntityTestWorld.h"
#include "tests/toolbox/world/TestWorld.h"
#include "toolbox/entities/base/world/IDebugElement.h"
#include "toolbox/entities/base/world/Scene.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Toolbox::Entities::Tests
{
namespace
{

using Base::Scene;
using Base::World;
namespace KeyState = Korvane::Input::KeyState;

// Builds a world without a graphics manager, so every frame here runs without a device or window.
class WorldTest : public SceneFolder
{
protected:
    void SetUp() override
    {
        SceneFolder::SetUp();
        world = std::make_unique<TestWorld>(files.get());
        test = static_cast<TestWorld*>(world.get());
    }

    // A loaded scene made the active one.
    Scene* Activate(const char16_t* path)
    {
        Scene* scene = world->LoadScene(path, false, false);
        Drain();
        world->SwitchToScene(scene);
        world->ReleaseScene(scene); // the switch holds the reference now
        // This frame makes the switch take effect, so the scene is active on return.
        world->Frame();
        return scene;
    }

    void Frames(int count)
    {
        for (int index = 0; index < count; ++index)
            world->Frame();
    }

    TestWorld* test = nullptr;
};

TEST_F(WorldTest, ScenesAreSharedByPathAndUnloadedWithTheLastReference)
{
    Scene* first = world->LoadScene(u"./scenes/triggers.xml", false, false);
    Scene* again = world->GetScene(u"./scenes/triggers.xml", false);
    EXPECT_EQ(first, again);
    // One reference from LoadScene and one from GetScene.
    EXPECT_EQ(first->GetRefCount(), 2);
    // Same path, but a second, unshared instance with its own reference.
    Scene* separate = world->LoadNewScene(u"./scenes/triggers.xml", false);
    EXPECT_NE(separate, first) << "always new";
    Drain();
    EXPECT_TRUE(first->IsLoaded());

    world->ReleaseScene(first);
    Drain();
    // The first release only drops the count to one, so both instances stay listed.
    EXPECT_EQ(world->GetScenes().size(), 2u);
    world->ReleaseScene(first);
    world->ReleaseScene(separate);
    Drain();
    // Each instance goes once its last reference is released and its unload task has run.
    EXPECT_TRUE(world->GetScenes().empty());
    EXPECT_EQ(world->GetPendingSceneTasks(), 0);
}

TEST_F(WorldTest, ASceneReleasedBeforeItsLoadRanIsUnloadedAfterIt)
{
    // The load stays queued, so the release below happens before the load has run.
    Tasks().PauseWorkers(true);
    Scene* scene = world->LoadScene(u"./scenes/parents.xml", false, false);
    world->ReleaseScene(scene);
    Tasks().PauseWorkers(false);
    Drain();
    // The unload waits for the load and then runs, leaving no scenes and no pending task.
    EXPECT_TRUE(world->GetScenes().empty());
    EXPECT_EQ(world->GetPendingSceneTasks(), 0);
}

TEST_F(WorldTest, SwitchingToTheActiveSceneKeepsItWithOneReference)
{
    Scene* scene = Activate(u"./scenes/triggers.xml");
    EXPECT_EQ(world->GetActiveScene(), scene);
    EXPECT_EQ(scene->GetRefCount(), 1);

    // Switching to the scene that is already active still takes a reference.
    world->SwitchToScene(scene);
    EXPECT_EQ(scene->GetRefCount(), 2);
    world->Frame();
    Drain();
    EXPECT_EQ(world->GetActiveScene(), scene);
    EXPECT_EQ(scene->GetRefCount(), 1) << "the extra reference goes at the next frame";
    EXPECT_TRUE(scene->IsLoaded());

    // Clearing the next scene drops the active one at the next frame.
    world->ClearNextScene();
    world->Frame();
    Drain();
    EXPECT_EQ(world->GetActiveScene(), nullptr);
    EXPECT_TRUE(world->GetScenes().empty());
}

TEST_F(WorldTest, FrameTimeIsCappedAtATenthOfASecond)
{
    Scene* scene = Activate(u"./scenes/triggers.xml");
    Probe* probe = dynamic_cast<Probe*>(scene->FindByName(OptionalWString(u"late")));
    // 40 and 100 ms pass unchanged, 250 ms is capped at 0.1 s, and zero gives zero.
    for (auto [milliseconds, seconds] :
         {std::pair{40u, 0.04f}, {100u, 0.1f}, {250u, 0.1f}, {0u, 0.0f}})
    {
        test->frameMilliseconds = milliseconds;
        world->Frame();
        EXPECT_FLOAT_EQ(probe->lastFrameTime, seconds) << milliseconds;
    }
}

TEST_F(WorldTest, PauseRunsTimeDownAndFadesInOneSecondAndBack)
{
    Scene* scene = Activate(u"./scenes/triggers.xml");
    Probe* probe = dynamic_cast<Probe*>(scene->FindByName(OptionalWString(u"late")));
    test->frameMilliseconds = 100;

    test->Press(KeyState::Released);
    world->Frame();
    EXPECT_FALSE(world->IsPaused()) << "a release is not a press";
    test->Press(KeyState::Pressed);
    world->Frame();
    EXPECT_TRUE(world->IsPaused());
    // The time scale falls by one tenth per 100 ms frame, so after one frame it is 0.9 and it
    // reaches zero in ten frames, or one second.
    EXPECT_NEAR(world->GetTimeScale(), 0.9f, 1e-5f);
    EXPECT_TRUE(world->IsCursorFreeThisFrame());
    Frames(7);
    // Eight frames in, the fade has risen 8 × 0.1 = 0.8.
    EXPECT_NEAR(world->GetFadeAmount(), 0.8f, 1e-5f);
    Frames(2);
    EXPECT_EQ(world->GetTimeScale(), 0.0f);
    // Ten frames in, the time scale has reached zero while the fade stays at 0.8.
    EXPECT_FLOAT_EQ(world->GetFadeAmount(), 0.8f) << "stops at the paused fade";
    EXPECT_EQ(probe->lastFrameTime, 0.0f) << "entities stand still";

    // Clicked counts as a press, so it unpauses just as Pressed does.
    test->Press(KeyState::Clicked); // down and up within one frame
    world->Frame();
    EXPECT_FALSE(world->IsPaused());
    // Ten frames of 100 ms bring both the time scale and the fade back to their unpaused values.
    Frames(9);
    EXPECT_FLOAT_EQ(world->GetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(world->GetFadeAmount(), 0.0f);
    EXPECT_FLOAT_EQ(probe->lastFrameTime, 0.1f);

    // While pausing is disallowed, the key is ignored.
    world->SetPauseAllowed(false);
    test->Press(KeyState::Pressed);
    world->Frame();
    EXPECT_FALSE(world->IsPaused());
}

TEST_F(WorldTest, PausingDuringALoadResumesAtFullSpeed)
{
    Tasks().PauseWorkers(true); // the scene's load waits: the world is loading
    Scene* scene = world->LoadScene(u"./scenes/triggers.xml", false, false);
    world->SwitchToScene(scene);
    world->ReleaseScene(scene);
    test->frameMilliseconds = 100;
    world->Frame();
    EXPECT_TRUE(world->IsLoading());
    test->Press(KeyState::Pressed);
    world->Frame();
    Frames(3);
    EXPECT_TRUE(world->IsPaused());
    // One press frame and three more frames lower the scale to 1 − 4 × 0.1 = 0.6.
    EXPECT_NEAR(world->GetTimeScale(), 0.6f, 1e-5f);
    test->Press(KeyState::Pressed);
    world->Frame();
    EXPECT_FALSE(world->IsPaused());
    EXPECT_FLOAT_EQ(world->GetTimeScale(), 1.0f) << "snapped back, not eased";
    Tasks().PauseWorkers(false);
    Drain();
}

TEST_F(WorldTest, ExitPausesFadesToBlackReleasesScenesAndFinishes)
{
    Scene* scene = Activate(u"./scenes/triggers.xml");
    test->frameMilliseconds = 100;
    // Only the first request counts. Its flag stays false, and the second call is ignored.
    world->RequestExit(false);
    world->RequestExit(true); // ignored: already exiting
    world->Frame();
    EXPECT_TRUE(world->IsPaused());
    EXPECT_FLOAT_EQ(world->GetFadeTarget(), 1.0f);
    test->Press(KeyState::Pressed);
    world->Frame();
    EXPECT_TRUE(world->IsPaused()) << "the pause key does nothing while exiting";
    Frames(7);
    EXPECT_EQ(world->GetActiveScene(), scene);
    // The first frame and the pause-key frame plus the seven frames above come to nine, so this is
    // the tenth.
    world->Frame(); // the tenth frame: the fade reaches 1 and the scene is released
    EXPECT_EQ(world->GetActiveScene(), nullptr);
    Drain();
    world->Frame();
    // Finishing needs the unload task (run by Drain) and then one more frame, and the world
    // deinitialises at the frame after that.
    EXPECT_TRUE(world->IsFinished()) << "the scene's unload task has run";
    world->Frame();
    EXPECT_TRUE(world->IsDeinitialised());
}

class Handler : public World::IControlHandler
{
public:
    void Update(Interfaces::FrameInfo* frameInfo) override
    {
        ++updates;
        // Records whether the frame handed the handler control input.
        seenInput = frameInfo->GetControlInput() != nullptr;
    }
    void Detach(World*) override { ++detaches; }
    int updates = 0;
    int detaches = 0;
    bool seenInput = false;
};

class Panel : public Base::IDebugElement
{
public:
    void RunFrame(Base::World* world) override
    {
        ++runs;
        if (removeOther)
            world->RemoveDebugElement(removeOther);
    }
    int runs = 0;
    IDebugElement* removeOther = nullptr;
};

TEST_F(WorldTest, ControlHandlersTakeOverAtTheNextFrameAndDebugElementsRun)
{
    Handler first, second;
    // A handler set between frames is first updated at the next frame.
    world->SetControlHandler(&first);
    world->Frame();
    EXPECT_EQ(first.updates, 1);
    EXPECT_TRUE(first.seenInput);
    world->SetControlHandler(&second);
    world->Frame();
    // At that frame the old handler is detached and no longer updated, and the new one runs in its
    // place.
    EXPECT_EQ(first.detaches, 1);
    EXPECT_EQ(first.updates, 1);
    EXPECT_EQ(second.updates, 1);

    Panel kept, removed, remover;
    world->AddDebugElement(&removed);
    world->AddDebugElement(&kept);
    remover.removeOther = &removed;
    world->AddDebugElement(&remover); // runs first: the list is pushed at its head
    // The remover runs first and removes the other panel before it is reached, so that panel never
    // runs, while the kept one runs each frame.
    world->Frame();
    world->Frame();
    EXPECT_EQ(remover.runs, 2);
    EXPECT_EQ(kept.runs, 2);
    EXPECT_EQ(removed.runs, 0);
}

TEST_F(WorldTest, CursorIsCentredOnlyWhileCapturedWithTheWindowInFront)
{
    // No window here, so never: a user working elsewhere keeps the mouse.
    Frames(2);
    // Counts the centrings of the cursor; without a window there are none even while it is
    // captured.
    EXPECT_EQ(test->centred, 0);
    EXPECT_TRUE(world->IsCursorCaptured());
    // Freeing the cursor takes effect at the next frame.
    world->SetCursorFree(true);
    world->Frame();
    EXPECT_FALSE(world->IsCursorCaptured());
}

TEST_F(WorldTest, OverlayValues)
{
    Base::LoadingOverlayValues& overlay = world->GetOverlayValues();
    world->Frame();
    EXPECT_TRUE(overlay.GetNoScenes());
    EXPECT_EQ(overlay.GetLoading(), Base::LoadingOverlayValues::HiddenLoading);

    // A NaN progress, as from 0 / 0, becomes 0. Progress above 1 is clamped to 1.
    overlay.SetLoading(true, std::nanf(""), false);
    EXPECT_EQ(overlay.GetLoading(), 0.0f) << "0 / 0 progress shows an empty bar";
    overlay.SetLoading(true, 1.5f, false);
    EXPECT_EQ(overlay.GetLoading(), 1.0f);
    overlay.SetLoading(true, 0.25f, true);
    // The third flag changes the stored value into a negative one, here −1.75 for a progress of
    // 0.25.
    EXPECT_EQ(overlay.GetLoading(), -1.75f);
    overlay.SetPreloading(true, 0.5f);
    EXPECT_EQ(overlay.GetPreloading(), 0.5f);
    overlay.SetPreloading(false, 0.5f);
    EXPECT_EQ(overlay.GetPreloading(), -1.0f);

    Base::SharedKeyValues::Handle menuSide = overlay.GetShared();
    // One handle belongs to the world and one to this test.
    EXPECT_EQ(menuSide->GetHandleCount(), 2);
    world.reset();
    // After the world is destroyed, the block and its values remain readable through the remaining
    // handle.
    EXPECT_EQ(menuSide->GetHandleCount(), 1) << "the menu's handle keeps the block";
    EXPECT_EQ(menuSide->GetFloat("P", 0.0f), -1.0f);
}

TEST(WorldTables, ViewportFitting)
{
    struct Case
    {
        std::int32_t width, height;
        float aspect;
        std::int32_t border;
        Interfaces::ViewportRectangle expected;
    };
    // 1280 × 720 at 4:3 gives 720 × 4/3 = 960 wide, centred at (1280 − 960) / 2 = 160. 1280 × 1024
    // at 16:9 gives 1280 × 9/16 = 720 high at (1024 − 720) / 2 = 152. An aspect of 0 takes the
    // whole buffer. The border is removed after fitting, so 960 × 720 at 160 with a border of 20
    // becomes 920 × 680 at (180, 20). A zero height gives a zero-height viewport.
    const Case cases[] = {
        {1280, 720, 4.0f / 3.0f, 0, {160, 0, 960, 720}},    // bars left and right
        {1280, 1024, 16.0f / 9.0f, 0, {0, 152, 1280, 720}}, // bars above and below
        {1280, 720, 0.0f, 10, {10, 10, 1260, 700}},         // the whole buffer, inset
        {1280, 720, 4.0f / 3.0f, 20, {180, 20, 920, 680}},  {100, 0, 1.0f, 0, {0, 0, 100, 0}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(World::FitViewport(test.width, test.height, test.aspect, test.border),
                  test.expected)
            << test.width << "x" << test.height << " aspect " << test.aspect;
}

TEST(WorldTables, TextureQualityLevels)
{
    World::TextureQuality quality{};
    // Valid levels run from −3 to 1. Level 1 asks for eightfold anisotropy, and levels outside
    // that range are rejected.
    ASSERT_TRUE(World::LookUpTextureQuality(1, quality));
    EXPECT_EQ(quality.anisotropy, 8);
    ASSERT_TRUE(World::LookUpTextureQuality(-3, quality));
    EXPECT_EQ(quality.sizeBias, -4);
    EXPECT_EQ(quality.minimumSize, 8);
    EXPECT_EQ(quality.filter, 3);
    EXPECT_FALSE(World::LookUpTextureQuality(2, quality));
    EXPECT_FALSE(World::LookUpTextureQuality(-4, quality));
}

TEST(WorldTables, TextureQualityLevelsFollowTheDevicesAnisotropy)
{
    // A software rasteriser (1) and a device of 4 cannot tell level 1 from level 0.
    const std::vector<std::int32_t> withoutBest{-3, -2, -1, 0};
    // Level 1 is offered only when the device's anisotropy reaches 8.
    const std::vector<std::int32_t> all{-3, -2, -1, 0, 1};
    EXPECT_EQ(World::TextureQualityLevels(1), withoutBest);
    EXPECT_EQ(World::TextureQualityLevels(4), withoutBest);
    EXPECT_EQ(World::TextureQualityLevels(8), all);
    EXPECT_EQ(World::TextureQualityLevels(16), all);

    struct Case
    {
        std::int32_t chosen;
        std::uint32_t maxAnisotropy;
        std::int32_t offered;
    };
    // A chosen 1 on a device without anisotropy is offered as 0. Levels the device supports pass
    // unchanged, and so do out-of-range values such as 7 and −9.
    const Case cases[] = {{1, 1, 0}, {1, 16, 1}, {0, 1, 0}, {-2, 1, -2}, {-3, 16, -3}, {7, 1, 7}, {-9, 16, -9}};
    for (const Case& test : cases)
        EXPECT_EQ(World::OfferedTextureQuality(test.chosen, test.maxAnisotropy), test.offered)
            << test.chosen << " on " << test.maxAnisotropy;
}

} // namespace
} // namespace Toolbox::Entities::Tests
