// The frame cycle on a real window and device: the framework's startup task starts the
// Update -> Render and HandleInput chains, frames clear the screen with the render
// colours, and a close request winds the cycle down once every render interface is
// ready, posting Quit. Within a frame every render interface updates before the device
// is taken, so another thread can take it meanwhile, and then draws under it.

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/tasks/TaskManager.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/gpu/Device.h"
#include "tests/platform/os/TestDisplay.h"
#include "toolbox/core/Environment.h"
#include "toolbox/core/TimedElement.h"
#include "toolbox/core/tasks/Startup.h"
#include "toolbox/tools/IRenderInterface.h"
#include "toolbox/tools/RenderColours.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Korvane::Core::Root;
using Toolbox::Core::Environment;

namespace
{

bool Eventually(const std::function<bool()>& condition)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Stands in for a world: drawn each frame, ready to close only when asked often enough.
class WorldLike : public Toolbox::Tools::IRenderInterface
{
public:
    explicit WorldLike(int readyAtAsk) : readyAtAsk(readyAtAsk) {}
    void Render() override { ++renders; }
    bool ReadyToClose() override { return ++asks >= readyAtAsk; }

    std::atomic<int> renders{0};
    std::atomic<int> asks{0};

private:
    int readyAtAsk;
};

// Logs its updates and drawings, and whether a loader thread could take the device
// meanwhile.
class LockProbe : public Toolbox::Tools::IRenderInterface
{
public:
    LockProbe(std::string name, Korvane::GPU::Device* device, std::vector<std::string>& log)
        : name(std::move(name)), device(device), log(log)
    {
    }
    void Update() override { log.push_back(name + " update " + State()); }
    void Render() override { log.push_back(name + " render " + State()); }
    bool ReadyToClose() override { return true; }

private:
    std::string State()
    {
        bool loaderTookIt = false;
        std::thread loader(
            [&]
            {
                if (device->Mutex().try_lock())
                {
                    loaderTookIt = true;
                    device->Mutex().unlock();
                }
            });
        loader.join();
        return loaderTookIt ? "free" : "held";
    }

    std::string name;
    Korvane::GPU::Device* device;
    std::vector<std::string>& log;
};

class FrameCycle : public testing::Test
{
protected:
    void SetUp() override
    {
        Korvane::OS::Testing::UseTestDisplay();
        Root::Get()->CreateTaskManager(4);
        Korvane::Collections::KeyValues settings("Graphical");
        settings.SetInt("Resolution/Window Width", 40);
        settings.SetInt("Resolution/Window Height", 30);
        graphics = std::make_unique<Korvane::Graphical::GraphicalManager>(settings);
        Root::Get()->SetGraphics(graphics.get());
    }

    void TearDown() override
    {
        Tasks().Drain();
        delete Environment::Current();
        graphics.reset();
        Root::Get()->SetGraphics(nullptr);
        Tasks().StopThreads();
    }

    Korvane::Core::TaskManager& Tasks() { return *Root::Get()->GetTaskManager(); }

    std::uint32_t BackBufferPixel()
    {
        Korvane::GPU::Image image;
        EXPECT_EQ(graphics->GetDevice()->ReadBackBuffer(image), Korvane::GPU::Result::Ok);
        return image.pixels.empty() ? 0 : image.Pixel(20, 15);
    }

    std::unique_ptr<Korvane::Graphical::GraphicalManager> graphics;
};

TEST_F(FrameCycle, FramesRunUntilEveryRenderInterfaceIsReadyAndThenQuitIsPosted)
{
    Tasks().Add(new Toolbox::Core::Tasks::Startup(), nullptr, true);
    ASSERT_TRUE(Eventually([] { return Environment::Current() && Environment::Current()->GetFramesPresented() >= 3; }));
    Environment* environment = Environment::Current();
    ASSERT_NE(environment->GetRenderColours(), nullptr);
    EXPECT_EQ(environment->GetRenderColours()->GetColour(), 0u) << "the framework's changing colour";
    // With nothing registered a frame is the render colours' clear: red stays at AA.
    EXPECT_EQ(BackBufferPixel() & 0x00FF0000u, 0x00AA0000u);
    EXPECT_GT(environment->GetFirstFrameTime(), 0u);

    WorldLike world(3);
    environment->AddRenderInterface(&world);
    ASSERT_TRUE(Eventually([&] { return world.renders.load() >= 2; }));
    EXPECT_EQ(world.asks.load(), 0) << "asked only while closing";

    int rendersBeforeClose = world.renders.load();
    Root::Get()->CloseRequested().Post();
    EXPECT_TRUE(environment->IsClosing());
    // Frames go on until the element is ready to close; then the next Update posts Quit.
    ASSERT_TRUE(Eventually([&] { return !Tasks().IsRunning(); }));
    EXPECT_EQ(world.asks.load(), 3);
    EXPECT_GE(world.renders.load(), rendersBeforeClose + 2) << "drawn while not ready";
    EXPECT_EQ(environment->RenderInterfaceCount(), 0u);

    // Shutdown is what is left, and both chains have ended.
    Tasks().Drain();
    EXPECT_EQ(Tasks().PendingCount(), 0u);
}

TEST_F(FrameCycle, WithNothingToWaitForTheCloseRequestEndsTheCycleAtTheNextUpdate)
{
    Tasks().Add(new Toolbox::Core::Tasks::Startup(), nullptr, true);
    ASSERT_TRUE(Eventually([] { return Environment::Current() && Environment::Current()->GetFramesPresented() >= 1; }));
    Environment::Current()->SetRenderColours(std::make_unique<Toolbox::Tools::RenderColours>(0xFF336699));
    std::uint64_t seen = Environment::Current()->GetFramesPresented();
    ASSERT_TRUE(Eventually([&] { return Environment::Current()->GetFramesPresented() >= seen + 1; }));
    EXPECT_EQ(BackBufferPixel(), 0xFF336699u);

    Root::Get()->CloseRequested().Post();
    ASSERT_TRUE(Eventually([&] { return !Tasks().IsRunning(); }));
    Tasks().Drain();
    EXPECT_EQ(Tasks().PendingCount(), 0u);
}

// Counts its timed updates.
class Ticker : public Toolbox::Core::TimedElement
{
public:
    Ticker() { SetTimedState(1); }
    void TimedUpdate() override { ++updates; }
    std::atomic<int> updates{0};
};

// Still or moving as told; counts the updates it gets without a drawing.
class Switchable : public Toolbox::Tools::IRenderInterface
{
public:
    void Update() override
    {
        ++updates;
        if (!still && firstMovingDelta < 0)
            firstMovingDelta = std::int64_t(Environment::Current()->GetFrameDelta());
    }
    void Render() override { ++renders; }
    bool ReadyToClose() override { return true; }
    bool IsStill() override { return still.load(); }
    int GetStillUpdatePeriod() override { return stillPeriod; }
    std::atomic<bool> still{true};
    std::atomic<int> updates{0};
    std::atomic<int> renders{0};
    std::atomic<int> stillPeriod{-1};
    std::atomic<std::int64_t> firstMovingDelta{-1};
};

TEST_F(FrameCycle, AStillScreenDrawsNothingUntilSomethingChanges)
{
    Tasks().Add(new Toolbox::Core::Tasks::Startup(), nullptr, true);
    ASSERT_TRUE(Eventually([] { return Environment::Current() && Environment::Current()->GetFramesPresented() >= 1; }));
    Environment* environment = Environment::Current();
    environment->SetRenderColours(std::make_unique<Toolbox::Tools::RenderColours>(0xFF336699));
    // Frames stop once the new colour is shown and the GUI has settled.
    auto framesDuring = [&](int milliseconds)
    {
        std::uint64_t before = environment->GetFramesPresented();
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return environment->GetFramesPresented() - before;
    };
    ASSERT_TRUE(Eventually([&] { return framesDuring(150) == 0; })) << "frames never stopped";
    EXPECT_EQ(BackBufferPixel(), 0xFF336699u);
    EXPECT_LE(framesDuring(400), 1u) << "only the safety frame may come";

    // A change of what is drawn is presented at once, and then it is still again.
    std::uint64_t seen = environment->GetFramesPresented();
    environment->SetRenderColours(std::make_unique<Toolbox::Tools::RenderColours>(0xFF996633));
    ASSERT_TRUE(Eventually([&] { return environment->GetFramesPresented() > seen; }));
    EXPECT_EQ(BackBufferPixel(), 0xFF996633u);

    // A timed element keeps its period without frames: still steps run it.
    Ticker ticker;
    environment->ScheduleTimed(&ticker, 40);
    ASSERT_TRUE(Eventually([&] { return framesDuring(150) == 0; }));
    int updatesBefore = ticker.updates.load();
    EXPECT_LE(framesDuring(400), 1u);
    EXPECT_GE(ticker.updates.load() - updatesBefore, 4) << "due every 40 ms";
    environment->ScheduleTimed(&ticker, Toolbox::Core::TimedElement::NotScheduled);

    // A still element that asks for updates gets them without drawings; one that moves
    // is drawn every frame.
    Switchable element;
    element.stillPeriod = 50;
    environment->AddRenderInterface(&element);
    ASSERT_TRUE(Eventually([&] { return framesDuring(150) == 0; }));
    int rendersBefore = element.renders.load();
    int elementUpdatesBefore = element.updates.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_LE(element.renders.load() - rendersBefore, 1);
    EXPECT_GE(element.updates.load() - elementUpdatesBefore, 4) << "due every 50 ms";
    element.still = false;
    environment->Wake();
    EXPECT_TRUE(Eventually([&] { return element.renders.load() >= rendersBefore + 10; }));

    // The first frame after the still stretch stepped by little.
    element.stillPeriod = -1;
    element.still = true;
    ASSERT_TRUE(Eventually([&] { return framesDuring(150) == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    element.firstMovingDelta = -1;
    element.still = false;
    environment->Wake();
    ASSERT_TRUE(Eventually([&] { return element.firstMovingDelta.load() >= 0; }));
    EXPECT_LE(element.firstMovingDelta.load(), std::int64_t(Environment::StepAfterStill));

    Root::Get()->CloseRequested().Post();
    ASSERT_TRUE(Eventually([&] { return !Tasks().IsRunning(); }));
}

TEST_F(FrameCycle, EveryElementUpdatesWithTheDeviceFreeThenDrawsHoldingIt)
{
    auto* environment = new Environment();
    environment->MakeCurrent();
    std::vector<std::string> log;
    LockProbe first("first", graphics->GetDevice(), log);
    LockProbe second("second", graphics->GetDevice(), log);
    environment->AddRenderInterface(&first);
    environment->AddRenderInterface(&second);
    environment->DrawFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"first update free", "second update free",
                                             "first render held", "second render held"}));
    environment->RemoveRenderInterface(&first);
    environment->RemoveRenderInterface(&second);
}

} // namespace
