// A hundred lost-and-reset device cycles while a world plays a scene, frame after frame
// through the environment, with the graphical manager testing the device between frames
// as the main loop does: after every reset the picture is back, and the device holds
// exactly as many objects as before the first loss (none leaked, none lost).

#include "platform/gpu/Device.h"
#include "platform/graphics/GraphicalManager.h"
#include "tests/platform/os/TestDisplay.h"
#include "tests/toolbox/world/EntityTestWorld.h"
#include "tests/toolbox/world/TestWorld.h"
#include "toolbox/core/Environment.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/world/Scene.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace Toolbox::Entities::Tests
{
namespace
{

using Base::Scene;
using Korvane::Core::Root;

class DeviceLossCycles : public SceneFolder
{
protected:
    void SetUp() override
    {
        SceneFolder::SetUp();
        Korvane::OS::Testing::UseTestDisplay();
        Korvane::Collections::KeyValues settings("Graphical");
        settings.SetInt("Resolution/Window Width", 160);
        settings.SetInt("Resolution/Window Height", 90);
        graphics = std::make_unique<Korvane::Graphical::GraphicalManager>(settings);
        Root::Get()->SetGraphics(graphics.get());
        world = std::make_unique<TestWorld>(files.get());
    }

    void TearDown() override
    {
        SceneFolder::TearDown();
        graphics.reset();
        Root::Get()->SetGraphics(nullptr);
    }

    std::uint32_t Pixel(std::uint32_t x, std::uint32_t y)
    {
        Korvane::GPU::Image image;
        if (graphics->GetDevice()->ReadBackBuffer(image) != Korvane::GPU::Result::Ok ||
            image.pixels.empty())
            return 0;
        return image.Pixel(x, y) | 0xFF000000u;
    }

    // Draws frames (testing the device after each, as the main loop does) until the
    // condition holds; false after ten seconds.
    bool FramesUntil(Toolbox::Core::Environment& environment, const std::function<bool()>& condition)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            environment.DrawFrame();
            graphics->TestCooperativeLevel();
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Resources reload on the workers meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::unique_ptr<Korvane::Graphical::GraphicalManager> graphics;
};

TEST_F(DeviceLossCycles, AHundredLostAndResetCyclesLeakNoGpuObjectAndBringThePictureBack)
{
    constexpr std::uint32_t Background = 0xFF102030u;
    Toolbox::Core::Environment environment;
    environment.MakeCurrent();
    world->Initialise();
    auto* shown = static_cast<TestWorld*>(world.release());
    bool deleted = false;
    shown->deleted = &deleted;
    environment.SetWorld(shown);
    ASSERT_TRUE(FramesUntil(environment, [&] { return shown->GetResourceMan()->AreDefaultsLoaded(); }));
    Scene* scene = shown->LoadScene(u"./scenes/parents.xml", false, false);
    shown->SwitchToScene(scene);
    shown->ReleaseScene(scene);
    ASSERT_TRUE(FramesUntil(environment, [&] { return !shown->IsLoading() && Pixel(80, 45) == Background; }));

    Korvane::GPU::Device* device = graphics->GetDevice();
    const std::size_t objects = device->LiveObjectCount();
    ASSERT_GT(objects, 0u) << "the world's default resources live on the device";
    int framesWhileLost = 0;
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        SCOPED_TRACE(cycle);
        // Lost for one test of the device, then ready to be reset (as a device comes
        // back after another program held the screen).
        graphics->GetDevice()->ForceDeviceLost(1 + cycle % 3);
        ASSERT_TRUE(FramesUntil(environment,
                                [&]
                                {
                                    ++framesWhileLost;
                                    return graphics->GetLostState() == 0;
                                }))
            << "the device was not reset";
        ASSERT_TRUE(FramesUntil(environment, [&] { return Pixel(80, 45) == Background; }))
            << "the picture did not come back; it shows " << std::hex << Pixel(80, 45);
        ASSERT_EQ(graphics->GetDevice(), device) << "a reset keeps the device";
        ASSERT_EQ(device->LiveObjectCount(), objects) << "GPU objects leaked or lost";
    }
    EXPECT_GE(framesWhileLost, 200) << "frames went on while the device was lost";

    shown->RequestExit(true);
    ASSERT_TRUE(FramesUntil(environment, [&] { return deleted; }));
}

} // namespace
} // namespace Toolbox::Entities::Tests
