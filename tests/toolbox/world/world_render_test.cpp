// The world's pictures on a real window and device: the no-scene and loading colours, a
// 4:3 viewpoint fitted into a 16:9 back buffer between bars of the border colour, the
// default camera, and the exit through the environment: the fade covers the whole
// picture, and the world leaves the environment's list and is deleted after the frame.
// In the environment's frame the scene's update runs before the device is taken.

#include "platform/gpu/Device.h"
#include "platform/graphics/GraphicalManager.h"
#include "tests/platform/os/TestDisplay.h"
#include "tests/toolbox/world/EntityTestWorld.h"
#include "tests/toolbox/world/TestWorld.h"
#include "toolbox/core/Environment.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/resources/Texture.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/common/SoundGroups.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace Toolbox::Entities::Tests
{
namespace
{

using Base::Scene;
using Korvane::Core::Root;

// The back buffer is 160 by 90, a 16:9 shape, so (80, 45) is its centre and the scene's picture in
// every test.
constexpr std::int32_t Width = 160;
constexpr std::int32_t Height = 90;

// Asks for a texture that does not exist (or, with the id "damaged", one whose file is
// damaged), in the foreground.
class MissingTexture : public Probe
{
public:
    void LoadResources(Interfaces::LoadingInterface* loading) override
    {
        // GetName can be empty, so it is checked before it is read; only the exact id "damaged"
        // selects the damaged file, and any other entity asks for the missing one.
        bool damaged = GetName() && *GetName() == u"damaged";
        texture = loading->resourceMan->GetTexture(
            damaged ? u"./scenes/damaged.png" : u"./scenes/missing.png", false);
    }
    void UnloadResources(Interfaces::LoadingInterface*) override
    {
        // The request can leave no texture, so Release is called only on one actually handed out;
        // resetting the pointer keeps a second unload from releasing it twice.
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    Base::Texture* texture = nullptr;
};
// Registers the probe under the type name that the scene files written below use in their Entity
// elements.
Base::Technical::EntityFactory<MissingTexture> missingTextureFactory(u"TestMissingTexture");

// Notes whether the drawing thread held the device lock in its update and while its
// scene built the render lists.
class LockWatcher : public Probe
{
public:
    void Update(Interfaces::FrameInfo* frameInfo) override
    {
        Probe::Update(frameInfo);
        // Overwritten on every update, so the value the test reads comes from the last frame that
        // ran.
        heldInUpdate = HeldByThisThread();
        ++updates;
    }
    void PrepareRender(Interfaces::FrameInfo* frameInfo) override
    {
        Probe::PrepareRender(frameInfo);
        heldInPrepare = HeldByThisThread();
    }

    // False when no graphics manager is set on the root, so a probe updated without a device
    // counts as not holding the lock.
    static bool HeldByThisThread()
    {
        Korvane::Graphical::GraphicalManager* graphics = Root::Get()->GetGraphics();
        return graphics && graphics->GetDevice()->Mutex().IsHeldByThisThread();
    }

    // Both start at the opposite of what the lock test expects, so a watcher whose update or
    // render preparation never ran fails that test instead of passing by default.
    static inline bool heldInUpdate = true;
    static inline bool heldInPrepare = false;
    // Shared by every watcher and never reset here; the test zeroes it itself before it counts
    // frames.
    static inline int updates = 0;
};
Base::Technical::EntityFactory<LockWatcher> lockWatcherFactory(u"TestLockWatcher");

class WorldPicture : public SceneFolder
{
protected:
    void SetUp() override
    {
        SceneFolder::SetUp();
        // The test display has to be chosen before the graphics manager is built, since the
        // manager opens its window and device in its constructor.
        Korvane::OS::Testing::UseTestDisplay();
        Korvane::Collections::KeyValues settings("Graphical");
        settings.SetInt("Resolution/Window Width", Width);
        settings.SetInt("Resolution/Window Height", Height);
        graphics = std::make_unique<Korvane::Graphical::GraphicalManager>(settings);
        // Code that reaches the device through the root finds this manager; TearDown clears it
        // again.
        Root::Get()->SetGraphics(graphics.get());
        world = std::make_unique<TestWorld>(files.get());
        test = static_cast<TestWorld*>(world.get());
    }

    void TearDown() override
    {
        // The base tear-down runs while the graphics manager still exists, and the root's pointer
        // is cleared only after the manager is gone.
        SceneFolder::TearDown();
        graphics.reset();
        Root::Get()->SetGraphics(nullptr);
    }

    // One frame drawn by the world alone, as the environment brackets it.
    void DrawWorldFrame()
    {
        // The device use and the device lock are taken in the same order the environment uses, and
        // both guards release them by unwinding if Frame throws.
        Korvane::Graphical::DeviceUse use(*graphics);
        Korvane::GPU::Device* device = graphics->GetDevice();
        std::lock_guard<Korvane::GPU::DeviceMutex> hold(device->Mutex());
        device->BeginScene();
        world->Frame();
        device->EndScene();
    }

    std::uint32_t Pixel(std::uint32_t x, std::uint32_t y)
    {
        Korvane::GPU::Image image;
        EXPECT_EQ(graphics->GetDevice()->ReadBackBuffer(image), Korvane::GPU::Result::Ok);
        // The alpha byte is forced to opaque, so every comparison ignores the back buffer's alpha.
        // An empty read-back gives 0, which matches none of the expected colours.
        return image.pixels.empty() ? 0 : image.Pixel(x, y) | 0xFF000000u;
    }

    Scene* Activate(const char16_t* path)
    {
        // Drain lets the load finish before the switch. Releasing afterwards leaves the switch's
        // reference as the only one. No frame runs here, so each test draws its own.
        Scene* scene = world->LoadScene(path, false, false);
        Drain();
        world->SwitchToScene(scene);
        world->ReleaseScene(scene);
        return scene;
    }

    // Polls every millisecond for up to ten seconds and returns false on timeout, so ASSERT_TRUE
    // fails instead of hanging. The condition is checked before the clock, so one that turns true
    // at the deadline still passes.
    static bool Eventually(const std::function<bool()>& condition)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::unique_ptr<Korvane::Graphical::GraphicalManager> graphics;
    TestWorld* test = nullptr;
};

TEST_F(WorldPicture, NoSceneAndLoadingColours)
{
    DrawWorldFrame();
    EXPECT_EQ(Pixel(80, 45), 0xFF683A5Eu) << "no scene at all";

    world->SetLoadingColour(0xFF112233);
    // With the workers paused, the queued load cannot run, so the active scene is certainly still
    // loading when the frame is drawn.
    Tasks().PauseWorkers(true);
    Scene* scene = world->LoadScene(u"./scenes/parents.xml", false, false);
    world->SwitchToScene(scene);
    world->ReleaseScene(scene);
    DrawWorldFrame();
    EXPECT_EQ(Pixel(80, 45), 0xFF112233u) << "the active scene is still loading";
    // Resumes the workers and drains the load so that no task outlives the fixture.
    Tasks().PauseWorkers(false);
    Drain();
}

TEST_F(WorldPicture, AFourByThreeViewpointIsFittedBetweenBorderBars)
{
    Scene* scene = Activate(u"./scenes/parents.xml");
    world->SetBorderColour(0xFF800000);
    auto* eye = dynamic_cast<Camera*>(scene->FindByName(OptionalWString(u"eye")));
    ASSERT_NE(eye, nullptr);
    // A 4:3 eye in a 160 by 90 buffer fits at its full height of 90 and a width of 90 × 4/3 = 120,
    // centred at (160 − 120) / 2 = 20. That leaves bars over x 0–19 and 140–159, where the pixels
    // at 5 and 154 lie.
    eye->aspect = 4.0f / 3.0f;
    DrawWorldFrame();

    EXPECT_EQ(world->GetViewport(), (Interfaces::ViewportRectangle{20, 0, 120, 90}));
    EXPECT_EQ(Pixel(5, 45), 0xFF800000u) << "left bar";
    EXPECT_EQ(Pixel(154, 45), 0xFF800000u) << "right bar";
    EXPECT_EQ(Pixel(80, 45), 0xFF102030u) << "the scene's background";
    const Base::Matrix4& projection = world->GetLastProjection();
    // The eye's field of view is expected as the horizontal one. The vertical term divides that
    // angle by the aspect, 4/3 here.
    EXPECT_NEAR(projection.m[0][0], 1.0f / std::tan(eye->fieldOfView / 2.0f), 1e-5f);
    EXPECT_NEAR(projection.m[1][1], 1.0f / std::tan(eye->fieldOfView / (2.0f * 4.0f / 3.0f)),
                1e-5f);
}

TEST_F(WorldPicture, WithoutAViewpointTheDefaultCameraFillsTheBackBuffer)
{
    // This scene has no camera, so the world's default camera and the full back buffer are used.
    Activate(u"./scenes/triggers.xml");
    world->SetDefaultBackground(0xFF204060);
    DrawWorldFrame();
    EXPECT_EQ(world->GetViewport(), (Interfaces::ViewportRectangle{0, 0, Width, Height}));
    EXPECT_EQ(Pixel(2, 2), 0xFF204060u) << "the default background where the scene gives none";
    const Base::Matrix4& projection = world->GetLastProjection();
    EXPECT_NEAR(projection.m[0][0], 1.0f / std::tan(Base::World::DefaultFieldOfView / 2.0f), 1e-5f);
    EXPECT_NEAR(projection.m[2][2], 2500.0f / 2499.0f, 1e-5f);
    // The default camera adds no view transform.
    EXPECT_EQ(world->GetLastView(), Base::Matrix4::Identity());
}

TEST_F(WorldPicture, ExitFadesTheWholePictureAndTheWorldLeavesAfterTheFrame)
{
    Toolbox::Core::Environment environment;
    environment.MakeCurrent();
    // Initialising registers the world as one of the environment's render interfaces, which the
    // count checks.
    world->Initialise(); // no menus yet: nothing to wait for
    EXPECT_EQ(environment.RenderInterfaceCount(), 1u);
    // The environment owns the world from here on and deletes it itself. The test watches the
    // deleted flag because the world can no longer be touched once that flag is set.
    TestWorld* shown = static_cast<TestWorld*>(world.release());
    bool deleted = false;
    shown->deleted = &deleted;
    environment.SetWorld(shown);
    ASSERT_TRUE(Eventually(
        [&]
        {
            environment.DrawFrame();
            // Frames are drawn until the default resources are loaded, so the scene loaded next is
            // not held up behind them.
            return shown->GetResourceMan()->AreDefaultsLoaded();
        }));
    Scene* scene = shown->LoadScene(u"./scenes/parents.xml", false, false);
    shown->SwitchToScene(scene);
    shown->ReleaseScene(scene);
    ASSERT_TRUE(Eventually(
        [&]
        {
            environment.DrawFrame();
            return !shown->IsLoading();
        }));
    EXPECT_EQ(Pixel(80, 45), 0xFF102030u);

    shown->SetBorderColour(0xFF0000FF);
    // With 100 ms frames the exit fade takes ten frames, so five frames leave it halfway.
    shown->frameMilliseconds = 100;
    shown->RequestExit(true);
    for (int frame = 0; frame < 5; ++frame)
        environment.DrawFrame();
    // Half faded: every corner shows the same mix as the middle.
    std::uint32_t middle = Pixel(80, 45);
    EXPECT_NE(middle, 0xFF102030u);
    EXPECT_NE(middle, 0xFF0000FFu);
    // The corners lie outside any viewport, so matching the middle shows that the fade covers the
    // whole back buffer and not only the scene's rectangle.
    for (auto [x, y] : {std::pair{0u, 0u}, {159u, 0u}, {0u, 89u}, {159u, 89u}})
        EXPECT_EQ(Pixel(x, y), middle) << x << "," << y;
    for (int frame = 0; frame < 5; ++frame)
        environment.DrawFrame();
    // The tenth frame completes the fade and releases the active scene.
    EXPECT_EQ(shown->GetActiveScene(), nullptr) << "released once the fade is complete";
    EXPECT_EQ(Pixel(80, 45), shown->GetLoadingColour()) << "unloading shows the loading colour";

    ASSERT_TRUE(Eventually(
        [&]
        {
            environment.DrawFrame();
            // Deletion happens in a later frame of the environment, after the world's last frame,
            // so the loop keeps drawing until the flag flips.
            return deleted;
        }));
    EXPECT_EQ(environment.RenderInterfaceCount(), 0u);
    EXPECT_EQ(environment.GetWorld(), nullptr);
    environment.DrawFrame(); // with nothing registered: no use of the deleted world
}

TEST_F(WorldPicture, TheScenesUpdateRunsBeforeTheDeviceIsTakenAndItsRenderListsUnderIt)
{
    WriteScene("scenes/watched.xml",
               "<Scene><Entities><Entity type=\"TestLockWatcher\"/></Entities></Scene>");
    Toolbox::Core::Environment environment;
    environment.MakeCurrent();
    world->Initialise();
    Scene* scene = world->LoadScene(u"./scenes/watched.xml", false, false);
    world->SwitchToScene(scene);
    world->ReleaseScene(scene);
    // Reset so that only updates from this test's frames count. Waiting for two of them makes sure
    // the flags come from a full frame.
    LockWatcher::updates = 0;
    ASSERT_TRUE(Eventually(
        [&]
        {
            environment.DrawFrame();
            return LockWatcher::updates >= 2;
        }));
    // The update ran without the device lock, while the render lists were built under it.
    EXPECT_FALSE(LockWatcher::heldInUpdate);
    EXPECT_TRUE(LockWatcher::heldInPrepare);
    EXPECT_EQ(Pixel(80, 45), 0xFF000000u) << "drawn as before: the default background";
    // Deinitialised by hand because, unlike the exit test, this world stays owned by the fixture
    // and never goes through the environment.
    world->Deinitialise();
}

TEST_F(WorldPicture, TheWorldsSoundGroupsAreReadAtStartComputedEveryFrameAndDroppedAtExit)
{
    using Common::SoundGroups;
    // The world reads this settings file when it initialises. Voice names Master as its master, so
    // its computed gain depends on Master's.
    WriteScene("data/settings/WorldSoundGroups.xml",
               "<Scene><Entities><Entity type=\"SoundGroups\" id=\"SoundGroups\"><SoundGroups>"
               "<Group name=\"Master\" gain=\"0.5\" pitch=\"1\" priority=\"1\" masters=\"[main]\"/>"
               "<Group name=\"Voice\" gain=\"0.8\" pitch=\"1\" priority=\"4\" masters=\"Master\"/>"
               "</SoundGroups></Entity></Entities></Scene>");
    Toolbox::Core::Environment environment;
    environment.MakeCurrent();
    world->Initialise();
    // The groups exist straight after Initialise, before any frame is drawn.
    SoundGroups* groups = SoundGroups::GetWorldGroups(world.get());
    ASSERT_NE(groups, nullptr);
    const SoundGroups::Group* voice = nullptr;
    for (const auto& group : groups->GetGroups())
        if (group->GetName() && *group->GetName() == u"Voice")
            voice = group.get();
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(Eventually(
        [&]
        {
            // Gains are computed during frames, so frames are drawn until the defaults are loaded.
            DrawWorldFrame();
            return world->GetResourceMan()->AreDefaultsLoaded();
        }));
    // Voice's own gain of 0.8 times Master's 0.5 gives 0.4.
    EXPECT_NEAR(voice->GetGain(), 0.4f, 1e-6f) << "own gain times its master's";
    world->Deinitialise();
    // Deinitialising drops the world's groups.
    EXPECT_EQ(SoundGroups::GetWorldGroups(world.get()), nullptr);
}

TEST_F(WorldPicture, AResourceThatFailedWhileLoadingEndsTheFrameEveryTime)
{
    WriteScene("scenes/missing.xml",
               "<Scene><Entities><Entity type=\"TestMissingTexture\"/></Entities></Scene>");
    // The subsystems are created by hand because no environment is involved here.
    world->CreateSubsystems();
    Activate(u"./scenes/missing.xml");
    std::string first;
    ASSERT_TRUE(Eventually(
        [&]
        {
            // ThrownChain gives "<nothing thrown>" while frames succeed. The texture is still
            // missing, so frames succeed until the failed load reaches the world.
            first = ThrownChain([&] { DrawWorldFrame(); });
            return first != "<nothing thrown>";
        }));
    // The error names the path asked for.
    EXPECT_NE(first.find("missing.png"), std::string::npos) << first;
    // The world throws a copy: the resource keeps its own error for the next frame.
    EXPECT_EQ(ThrownChain([&] { DrawWorldFrame(); }), first);

    // Dropping the scene releases the texture, and the world can wind down.
    world->ClearNextScene();
    // 100 ms frames let the exit fade finish within ten frames.
    test->frameMilliseconds = 100;
    world->RequestExit(false);
    ASSERT_TRUE(Eventually(
        [&]
        {
            // Frames may keep throwing until the scene is unloaded, so each frame is wrapped.
            // Drain lets the unload tasks run between frames.
            ThrownChain([&] { DrawWorldFrame(); });
            Drain();
            return world->IsDeinitialised();
        }));
}

// The error the frame ends with names the file to mend: the world's copy of the
// resource's error keeps each exception's kind, and with it the file it concerns.
TEST_F(WorldPicture, AFailedLoadsErrorNamesItsFile)
{
    // The file exists and starts with a PNG signature but is cut short after it, so the load fails
    // in decoding instead of failing to find the file.
    WriteHostFile("scenes/damaged.png", std::string("\x89PNG\r\n\x1a\n", 8) + "cut short");
    WriteScene(
        "scenes/damaged.xml",
        "<Scene><Entities><Entity type=\"TestMissingTexture\" id=\"damaged\"/></Entities></Scene>");
    world->CreateSubsystems();
    Activate(u"./scenes/damaged.xml");
    std::string described;
    ASSERT_TRUE(Eventually(
        [&]
        {
            try
            {
                DrawWorldFrame();
            }
            catch (Korvane::Debug::Exception* thrown)
            {
                // The world throws a heap-allocated exception; the catch takes ownership so it is
                // deleted. Other thrown types leave the loop.
                std::unique_ptr<Korvane::Debug::Exception> owned(thrown);
                described = Korvane::Strings::ToUtf8(thrown->Describe());
            }
            return !described.empty();
        }));
    // Two parts of the description are checked: the decoding failure itself and the file it
    // concerns.
    EXPECT_NE(described.find("Cannot decode image \u00AB./scenes/damaged.png\u00BB"),
              std::string::npos)
        << described;
    EXPECT_NE(described.find("Concerning file \u00AB./scenes/damaged.png\u00BB"), std::string::npos)
        << described;

    // Winds down as in the previous test, so the fixture is torn down with no scene and no pending
    // task.
    world->ClearNextScene();
    test->frameMilliseconds = 100;
    world->RequestExit(false);
    ASSERT_TRUE(Eventually(
        [&]
        {
            ThrownChain([&] { DrawWorldFrame(); });
            Drain();
            return world->IsDeinitialised();
        }));
}

} // namespace
} // namespace Toolbox::Entities::Tests
