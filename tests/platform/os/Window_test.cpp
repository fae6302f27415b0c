/*
 * Checks windows on the started video system. Title and client size read back as set, an
 * identifier maps back to its window, and windows start hidden. A close message destroys a window
 * only when its procedure passes the message to the default. Video start can be requested from
 * several threads at once.
 */
#include "platform/os/Message.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Video.h"
#include "platform/os/Window.h"
#include "tests/platform/os/TestDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Korvane::OS;

namespace
{
class WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Testing::UseTestDisplay();
        InitialiseVideo();
        MessageQueue::Clear();
    }
};
} // namespace

TEST_F(WindowTest, KeepsTitleAndClientSize)
{
    Window window(u"Tëst — wïndow ✓", 400, 500);
    ASSERT_NE(window.NativeHandle(), nullptr);
    EXPECT_EQ(Window::FromIdentifier(window.Identifier()), &window);
    EXPECT_EQ(window.Title(), u"Tëst — wïndow ✓");
    EXPECT_EQ(window.ClientWidth(), 400);
    EXPECT_EQ(window.ClientHeight(), 500);
    Rectangle client = window.ClientRectangle();
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);

    window.SetTitle(u"Second");
    window.SetClientSize(320, 240);
    EXPECT_EQ(window.Title(), u"Second");
    EXPECT_EQ(window.ClientWidth(), 320);
    EXPECT_EQ(window.ClientHeight(), 240);
    // The outer rectangle includes any frame, so it is only bounded below by the client width.
    EXPECT_GE(window.WindowRectangle().Width(), 320);

    EXPECT_FALSE(window.IsVisible()) << "windows start hidden";
    window.Show();
    EXPECT_TRUE(window.IsVisible());
    window.Hide();
    EXPECT_FALSE(window.IsVisible());
}

TEST_F(WindowTest, CloseDestroysOnlyWhenTheProcedureLeavesItToTheDefault)
{
    std::vector<std::uint32_t> seen;
    Window window(u"Close", 100, 100);
    bool handleClose = true;
    window.SetProcedure([&](Window& target, const Message& message) -> std::intptr_t {
        seen.push_back(message.id);
        // Returning 0 for WM_CLOSE handles it and the window lives. Passing it to DefaultProcedure
        // destroys the window, which sends WM_DESTROY through this same procedure.
        if (message.id == WM_CLOSE && handleClose)
            return 0;
        return target.DefaultProcedure(message);
    });

    Message close;
    close.window = &window;
    close.id = WM_CLOSE;
    MessageQueue::Dispatch(close);
    EXPECT_FALSE(window.IsDestroyed());

    handleClose = false;
    MessageQueue::Dispatch(close);
    EXPECT_TRUE(window.IsDestroyed());
    EXPECT_EQ(window.NativeHandle(), nullptr);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{WM_CLOSE, WM_CLOSE, WM_DESTROY}));
    // A second Destroy sends no further WM_DESTROY, so seen stays at three entries.
    window.Destroy(); // idempotent
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(WindowTest, VideoStartsOnceFromAnyThread)
{
    std::vector<std::thread> threads;
    std::atomic<int> started{0};
    for (int index = 0; index < 4; ++index)
        threads.emplace_back([&] { started += TryInitialiseVideo() ? 1 : 0; });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(started.load(), 4);
    EXPECT_TRUE(VideoInitialised());
    EXPECT_FALSE(VideoDriverName().empty());
}
