/*
 * Exercises the process-wide message queue and key conversion. A fixture picks a test display,
 * starts video and empties the shared queue around each test. The tests post messages and read
 * them back with Peek, check that a destroyed window's messages vanish and that Wait returns on
 * Wake or on a Post from another thread. They also map SDL codes to virtual keys and, under a real
 * X server with xdotool, drive genuine key presses and a mouse move through Translate and
 * Dispatch.
 */
#include "platform/os/KeyTable.h"
#include "platform/os/Message.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Video.h"
#include "platform/os/VirtualKeys.h"
#include "platform/os/Window.h"
#include "tests/platform/os/TestDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Korvane::OS;

namespace
{
class MessageQueueTest : public testing::Test
{
protected:
    // UseTestDisplay may set SDL_VIDEODRIVER, so it runs before InitialiseVideo starts video;
    // Clear then drops messages left over from earlier tests.
    void SetUp() override
    {
        Testing::UseTestDisplay();
        InitialiseVideo();
        MessageQueue::Clear();
    }
    void TearDown() override { MessageQueue::Clear(); }
};

// Runs command through the shell and returns its standard output with trailing newlines and spaces
// stripped, so "12345\n" gives "12345". Empty output, as from a command -v that finds nothing,
// reads as absent.
std::string RunCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}
} // namespace

TEST_F(MessageQueueTest, PeekTakesPostedMessagesInOrderAndFiltersByWindow)
{
    Window first(u"First", 64, 64), second(u"Second", 64, 64);
    MessageQueue::Post(&first, WM_USER + 1, 11, 12);
    MessageQueue::Post(&second, WM_USER + 2);
    MessageQueue::PostQuit(3);
    MessageQueue::Post(&first, WM_USER + 3);

    Message message;
    // Filtering by second skips the earlier message for first, and passing false leaves the match
    // queued, so the next Peek finds it again.
    ASSERT_TRUE(MessageQueue::Peek(message, &second, false));
    EXPECT_EQ(message.id, WM_USER + 2u);
    EXPECT_EQ(message.window, &second);
    ASSERT_TRUE(MessageQueue::Peek(message, &second)) << "reading without removing kept it";
    EXPECT_FALSE(MessageQueue::Peek(message, &second));

    std::vector<std::pair<std::uint32_t, Window*>> rest;
    // This Peek takes messages for any window and removes them. Ids below WM_USER other than
    // WM_QUIT are skipped because the queue may also hold window-system events. The quit message
    // keeps its posting place and has no window.
    while (MessageQueue::Peek(message))
        if (message.id >= WM_USER || message.id == WM_QUIT)
            rest.emplace_back(message.id, message.window);
    EXPECT_EQ(rest, (std::vector<std::pair<std::uint32_t, Window*>>{
                        {WM_USER + 1, &first}, {WM_QUIT, nullptr}, {WM_USER + 3, &first}}));
}

TEST_F(MessageQueueTest, MessagesOfADestroyedWindowAreDropped)
{
    auto window = std::make_unique<Window>(u"Gone", 64, 64);
    // The message is still queued when the window is destroyed; the loop checks that it never
    // comes out.
    MessageQueue::Post(window.get(), WM_USER);
    window.reset();
    Message message;
    while (MessageQueue::Peek(message))
        EXPECT_NE(message.id, WM_USER);
}

TEST_F(MessageQueueTest, WaitEndsOnWakeOrPostFromAnotherThreadAndTimesOutWhenIdle)
{
    Window window(u"Waiting", 64, 64);
    window.Show();
    // The X server may still deliver the new window's own events (exposure, focus) for a
    // while: drain until a wait of 30 ms finds the queue idle.
    Message message;
    bool timedOut = false;
    for (int round = 0; round < 50 && !timedOut; ++round)
    {
        while (MessageQueue::Peek(message))
        {
        }
        timedOut = !MessageQueue::Wait(30);
    }
    EXPECT_TRUE(timedOut) << "the queue never fell idle";

    // The first round ends the wait with Wake, the second with a Post. The other thread sleeps 50
    // ms first, so its call usually lands while Wait is blocking.
    for (bool post : {false, true})
    {
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (post)
                MessageQueue::Post(&window, WM_USER);
            else
                MessageQueue::Wake();
        });
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(MessageQueue::Wait(20000));
        // The 20 s timeout far exceeds this 10 s bound, so passing shows that Wait ended early
        // rather than timing out.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        other.join();
        // Draining leaves the queue empty, so the next round's Wait cannot return on leftovers.
        while (MessageQueue::Peek(message))
        {
        }
    }
}

TEST(KeyTable, MapsSdlKeysToVirtualKeysAndScanCodes)
{
    // SDL scancodes are USB usage numbers; SDL keycodes of letters are their lower-case
    // ASCII codes, of other keys the scancode with bit 30 set.
    constexpr std::int32_t NonCharacter = 1 << 30;
    struct Case
    {
        const char* name;
        std::int32_t scancode;
        std::int32_t keycode;
        KeyCode expected;
    };
    // Across these cases the virtual key follows the typed Latin letter when there is one, and the
    // physical position otherwise; the AZERTY and non-Latin rows show this. The scan code follows
    // the position in every case. Right Ctrl and right Alt are extended, right Shift is not.
    const Case cases[] = {
        {"A", 4, 'a', {'A', 0x1E, false}},
        {"the key that types a on AZERTY", 20, 'a', {'A', 0x10, false}},
        {"a letter key of a non-Latin layout", 4, 0x0444, {'A', 0x1E, false}},
        {"1", 30, '1', {'1', 0x02, false}},
        {"0", 39, '0', {'0', 0x0B, false}},
        {"Return", 40, '\r', {VK_RETURN, 0x1C, false}},
        {"keypad Enter", 88, 88 | NonCharacter, {VK_RETURN, 0x1C, true}},
        {"Escape", 41, 27, {VK_ESCAPE, 0x01, false}},
        {"F1", 58, 58 | NonCharacter, {VK_F1, 0x3B, false}},
        {"F12", 69, 69 | NonCharacter, {VK_F12, 0x58, false}},
        {"right arrow", 79, 79 | NonCharacter, {VK_RIGHT, 0x4D, true}},
        {"left Ctrl", 224, 224 | NonCharacter, {VK_CONTROL, 0x1D, false}},
        {"right Ctrl", 228, 228 | NonCharacter, {VK_CONTROL, 0x1D, true}},
        {"right Shift", 229, 229 | NonCharacter, {VK_SHIFT, 0x36, false}},
        {"right Alt", 230, 230 | NonCharacter, {VK_MENU, 0x38, true}},
        {"keypad 7", 95, 95 | NonCharacter, {VK_NUMPAD7, 0x47, false}},
        {"semicolon", 51, ';', {VK_OEM_1, 0x27, false}},
        {"ISO extra key", 100, '<', {VK_OEM_102, 0x56, false}},
        {"unknown", 0, 0, {0, 0, false}},
    };
    for (const Case& test : cases)
    {
        KeyCode key = KeyCodeFromSdl(test.scancode, test.keycode);
        EXPECT_EQ(key.virtualKey, test.expected.virtualKey) << test.name;
        EXPECT_EQ(key.scanCode, test.expected.scanCode) << test.name;
        EXPECT_EQ(key.extended, test.expected.extended) << test.name;
    }
}

// Real key presses and mouse moves from the X server, through conversion, Translate and
// Dispatch.
TEST_F(MessageQueueTest, RealKeysBecomeKeyAndCharacterMessages)
{
    if (!Testing::HasXServer() || VideoDriverName() != "x11")
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    if (RunCommand("command -v xdotool").empty())
        GTEST_SKIP() << "needs xdotool";

    Window window(u"Key test window", 200, 150);
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> received;
    std::vector<std::intptr_t> mouseMoves;
    window.SetProcedure([&](Window& target, const Message& message) -> std::intptr_t {
        switch (message.id)
        {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR: received.emplace_back(message.id, message.wParam); break;
        case WM_MOUSEMOVE: mouseMoves.push_back(message.lParam); break;
        default: break;
        }
        return target.DefaultProcedure(message);
    });
    window.Show();
    window.Raise();
    auto pump = [&] {
        Message message;
        while (MessageQueue::Peek(message))
        {
            MessageQueue::Translate(message);
            MessageQueue::Dispatch(message);
        }
    };
    std::string id;
    // Looks the window up by exact title, pumping between tries so the window system can finish
    // showing it, for at most 50 tries.
    for (int attempt = 0; attempt < 50 && id.empty(); ++attempt)
    {
        pump();
        id = RunCommand("xdotool search --name '^Key test window$' 2>/dev/null | head -1");
    }
    ASSERT_FALSE(id.empty());
    RunCommand("xdotool windowfocus --sync " + id + " 2>/dev/null");
    for (int attempt = 0; attempt < 50 && !window.HasInputFocus(); ++attempt)
    {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pump();
    // Messages from showing and focusing are discarded, so only the typed sequence is compared.
    received.clear();
    RunCommand("xdotool key --clearmodifiers shift+a Return BackSpace");
    RunCommand("xdotool mousemove --window " + id + " 17 23");

    // (xdotool lets go of the keys of a combination in the order it pressed them.)
    const std::vector<std::pair<std::uint32_t, std::uintptr_t>> expected = {
        {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'},       {WM_CHAR, u'A'},   {WM_KEYUP, VK_SHIFT},
        {WM_KEYUP, 'A'},        {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, u'\r'},  {WM_KEYUP, VK_RETURN},
        {WM_KEYDOWN, VK_BACK},  {WM_CHAR, u'\b'},        {WM_KEYUP, VK_BACK},
    };
    // Waits in 50 ms steps, at most 100, until all eleven key messages and at least one mouse move
    // have arrived.
    for (int attempt = 0; attempt < 100 && (received.size() < expected.size() || mouseMoves.empty()); ++attempt)
    {
        MessageQueue::Wait(50);
        pump();
    }
    EXPECT_EQ(received, expected);
    ASSERT_FALSE(mouseMoves.empty());
    // lParam holds the client x in its low word and y in its high word: here 17 and 23, as passed
    // to xdotool.
    EXPECT_EQ(LowWord(mouseMoves.back()), 17);
    EXPECT_EQ(HighWord(mouseMoves.back()), 23);
}
