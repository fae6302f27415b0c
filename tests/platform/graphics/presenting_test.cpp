// The graphical manager's frames on its real window: a still picture is not swapped
// again, and the window messages that mean the window lost its contents bring the next
// frame onto it.

#include "platform/gpu/Device.h"
#include "platform/os/Message.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Window.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"

#include <chrono>
#include <set>

namespace Korvane::Graphical::Testing
{
namespace
{

constexpr std::uint32_t StartColour = 0xFF211917;

class PresentingTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        PumpFor(std::chrono::milliseconds(50)); // the new window's own first messages
    }

    // One frame as the frame tasks draw it; the swaps it took.
    std::uint64_t Frame(std::uint32_t colour)
    {
        GPU::Device* device = manager->GetDevice();
        std::uint64_t before = device->SwapCount();
        {
            DeviceUse use(*manager);
            std::lock_guard<GPU::DeviceMutex> hold(device->Mutex());
            device->BeginScene();
            manager->Clear(ClearFlags::Target | ClearFlags::Depth, colour, 1.0f);
            device->EndScene();
            manager->Present();
        }
        return device->SwapCount() - before;
    }

    // Frames until one is not swapped (a still picture); false if that never happens.
    bool Still(std::uint32_t colour)
    {
        for (int frame = 0; frame < 5; ++frame)
            if (Frame(colour) == 0)
                return true;
        return false;
    }

    // Dispatches the window's messages to its procedure, as the main loop does, for
    // `span`; the ids seen.
    std::set<std::uint32_t> PumpFor(std::chrono::milliseconds span)
    {
        std::set<std::uint32_t> seen;
        auto end = std::chrono::steady_clock::now() + span;
        do
        {
            OS::Message message;
            while (OS::MessageQueue::Peek(message))
            {
                seen.insert(message.id);
                OS::MessageQueue::Dispatch(message);
            }
            OS::MessageQueue::Wait(5);
        } while (std::chrono::steady_clock::now() < end);
        return seen;
    }
};

TEST_F(PresentingTest, MessagesOfALostWindowBringTheNextFrameOntoIt)
{
    struct Case
    {
        const char* name;
        std::uint32_t message;
        std::uint64_t swaps; // of the frame after it
    };
    const Case cases[] = {
        {"exposed", OS::WM_PAINT, 1},
        {"resized", OS::WM_SIZE, 1},
        {"shown", OS::WM_SHOWWINDOW, 1},
        {"a mouse move", OS::WM_MOUSEMOVE, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(Still(StartColour));
        OS::MessageQueue::Post(manager->GetWindow(), test.message);
        PumpFor(std::chrono::milliseconds(0));
        EXPECT_EQ(Frame(StartColour), test.swaps);
        EXPECT_EQ(Frame(StartColour), 0u) << "and the frame after that is still again";
    }
}

TEST_F(PresentingTest, AWindowHiddenAndShownAgainIsPresentedAgain)
{
    ASSERT_TRUE(Still(StartColour));
    OS::Window* window = manager->GetWindow();
    window->Hide();
    PumpFor(std::chrono::milliseconds(50));
    window->Show();
    std::set<std::uint32_t> seen = PumpFor(std::chrono::milliseconds(200));
    if (OS::Testing::HasXServer())
    {
        EXPECT_TRUE(seen.count(OS::WM_PAINT)) << "the X server exposes a window mapped again";
    }
    EXPECT_EQ(Frame(StartColour), 1u);
    EXPECT_TRUE(Still(StartColour));
}

TEST_F(PresentingTest, AnotherColourOrANewBackBufferIsPresented)
{
    ASSERT_TRUE(Still(StartColour));
    EXPECT_EQ(Frame(0xFF000000), 1u);
    ASSERT_TRUE(Still(0xFF000000));
    EXPECT_EQ(Frame(StartColour), 1u);
    ASSERT_TRUE(Still(StartColour));
    // A reset (another depth format) makes a new back buffer.
    Apply([](Collections::KeyValues& edits) { edits.SetInt("Depth Buffer Format", 2); });
    EXPECT_EQ(Frame(StartColour), 1u);
    EXPECT_TRUE(Still(StartColour));
}

} // namespace
} // namespace Korvane::Graphical::Testing
