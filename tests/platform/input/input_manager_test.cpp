/*
 * Checks how InputManager turns window messages and polled mouse items into records on its
 * standard nodes. The fixture connects a recorder to each output of the first keyboard and the
 * first pointer device. It also gives the window a procedure that logs each message's id and
 * wParam before passing it to HandleWindowMessage, so tests see both what was recorded and what
 * was dispatched. Tests post and pump messages, call HandleWindowMessage directly, inject
 * DirectInput failures to check Configure's exceptions and PollMouse's reacquiring, and check the
 * waits on mouse data. Tests that need the focus skip when the window cannot get it.
 */
#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/events/Listener.h"
#include "platform/input/InputManager.h"
#include "platform/input/direct/InjectedFailure.h"
#include "platform/input/direct/Mouse.h"
#include "platform/input/keys/Memory.h"
#include "platform/os/Cursor.h"
#include "platform/os/Message.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Video.h"
#include "platform/os/VirtualKeys.h"
#include "platform/os/Window.h"
#include "tests/platform/input/InputTestSupport.h"
#include "tests/platform/os/TestDisplay.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace Korvane;
using namespace Korvane::Input;
using Input::Testing::CursorRecorder;
using Input::Testing::KeyRecorder;

namespace
{
// The name defaults to null, which is what the expected records below must match when the manager
// sends a record without a name.
KeyRecord Key(std::uint16_t code, std::uint8_t transition, const char16_t* name = nullptr)
{
    KeyRecord record;
    record.code = code;
    record.transition = transition;
    record.name = name;
    return record;
}

// An input manager with its standard nodes, recorders on every entry node, and a window
// whose procedure goes through the manager, as the launch sets it up.
class InputManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The test display is chosen before video starts, and the queue is emptied so that
        // messages left by earlier tests do not reach this one.
        OS::Testing::UseTestDisplay();
        OS::InitialiseVideo();
        OS::MessageQueue::Clear();
        manager.AddStandardNodes();
        Builder::Connect(manager.Keyboards()[0].keys->Output(), keys.Input());
        Builder::Connect(manager.Keyboards()[0].characters->Output(), characters.Input());
        // OutputA carries absolute positions, fed by WM_MOUSEMOVE, and OutputB carries relative
        // movements, fed by PollMouse.
        Builder::Connect(manager.PointerDevices()[0].cursor->OutputA(), positions.Input());
        Builder::Connect(manager.PointerDevices()[0].cursor->OutputB(), movements.Input());
        Builder::Connect(manager.PointerDevices()[0].buttons->Output(), buttons.Input());
        window = std::make_unique<OS::Window>(u"Input manager test", 160, 120);
        window->SetProcedure(
            [this](OS::Window& target, const OS::Message& message) -> std::intptr_t
            {
                // Each message is logged before the manager sees it, so Dispatched lists handled
                // and unhandled messages alike.
                dispatched.emplace_back(message.id, message.wParam);
                if (manager.HandleWindowMessage(message.id, message.wParam, message.lParam))
                    return 0;
                return target.DefaultProcedure(message);
            });
    }

    void TearDown() override
    {
        window.reset();
        OS::MessageQueue::Clear();
        // ShowCursor moves the display count one step at a time. These loops bring the count back
        // to 0 from either side, since a test may leave it at -1 or elsewhere.
        while (OS::CursorDisplayCount() < 0)
            OS::ShowCursor(true);
        while (OS::CursorDisplayCount() > 0)
            OS::ShowCursor(false);
    }

    // The dispatched messages with one of the given ids.
    std::vector<std::pair<std::uint32_t, std::uintptr_t>>
    Dispatched(std::initializer_list<std::uint32_t> ids)
    {
        std::vector<std::pair<std::uint32_t, std::uintptr_t>> result;
        for (auto& entry : dispatched)
            if (std::find(ids.begin(), ids.end(), entry.first) != ids.end())
                result.push_back(entry);
        return result;
    }

    // False when the window cannot get the focus here (SDL's offscreen driver).
    bool ConfigureFocused()
    {
        // The pump lets the manager handle the messages that showing and focusing produce while
        // Focus waits. Configure runs only once the focus is there.
        if (!Input::Testing::Focus(*window, WindowTitle, [this] { manager.PumpMessages(); }))
            return false;
        Collections::KeyValues settings("Input");
        manager.Configure(settings, window.get());
        return true;
    }

    // Must match the title given to the window in SetUp, because Focus looks the window up by this
    // exact title.
    static constexpr const char* WindowTitle = "Input manager test";
    InputManager manager;
    KeyRecorder keys, characters, buttons;
    CursorRecorder positions, movements;
    std::unique_ptr<OS::Window> window;
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> dispatched;
};

// Counts close requests. Its listener is bound to this object and is subscribed by the test.
class CloseCounter
{
public:
    void OnClose(Events::Event*, Collections::KeyValues*) { ++count; }
    int count = 0;
    Events::SmartTypeListener<CloseCounter> listener{this, &CloseCounter::OnClose};
};
} // namespace

TEST_F(InputManagerTest, PumpMessagesFeedsKeysAndCharactersAndDispatchesTheRest)
{
    Keys::Memory memory;
    Builder::Connect(manager.Keyboards()[0].keys->Output(), memory.Input());
    OS::Window* target = window.get();
    OS::MessageQueue::Post(target, OS::WM_KEYDOWN, 'A');
    OS::MessageQueue::Post(target, OS::WM_KEYUP, 'A');
    OS::MessageQueue::Post(target, OS::WM_KEYDOWN, OS::VK_DELETE);
    OS::MessageQueue::Post(target, OS::WM_KEYUP, OS::VK_DELETE);
    // The quit is posted mid-queue. The pump goes on and still delivers the messages posted after
    // it.
    OS::MessageQueue::PostQuit(0);
    OS::MessageQueue::Post(target, OS::WM_CHAR, u'é');
    // Codes a key or character message cannot carry are ignored (the low 16 bits would
    // read as 'A' and leave it down for ever).
    OS::MessageQueue::Post(target, OS::WM_KEYDOWN, 0x10041);
    // These three produce no key or character records. The key down 0x10041 is not dispatched
    // either, while this key up and the character 0xFFFF are.
    OS::MessageQueue::Post(target, OS::WM_KEYUP, 0x1FFFF);
    OS::MessageQueue::Post(target, OS::WM_CHAR, 0xFFFF);
    OS::MessageQueue::Post(target, OS::WM_USER, 7);
    manager.PumpMessages();

    // Delete's key down yields no key record; it reaches the characters output as 127 instead. Its
    // key up still shows as Released.
    EXPECT_EQ(keys.Records(),
              (std::vector<KeyRecord>{Key('A', KeyState::Pressed), Key('A', KeyState::Released),
                                      Key(OS::VK_DELETE, KeyState::Released)}));
    EXPECT_EQ(characters.Records(),
              (std::vector<KeyRecord>{Key(127, KeyState::Pressed), Key(u'é', KeyState::Pressed)}));
    // Key downs and WM_QUIT are not dispatched; everything else is.
    EXPECT_EQ(Dispatched({OS::WM_KEYDOWN, OS::WM_KEYUP, OS::WM_CHAR, OS::WM_QUIT, OS::WM_USER}),
              (std::vector<std::pair<std::uint32_t, std::uintptr_t>>{{OS::WM_KEYUP, 'A'},
                                                                     {OS::WM_KEYUP, OS::VK_DELETE},
                                                                     {OS::WM_CHAR, u'é'},
                                                                     {OS::WM_KEYUP, 0x1FFFF},
                                                                     {OS::WM_CHAR, 0xFFFF},
                                                                     {OS::WM_USER, 7}}));
    OS::Message message;
    EXPECT_FALSE(OS::MessageQueue::Peek(message)) << "the queue is drained";

    // Delete's lone release shows once as Released.
    std::vector<KeyRecord> snapshot = memory.Snapshot();
    // A went down and up between snapshots, so it shows as Clicked. The second snapshot is empty
    // because nothing changed after the first.
    EXPECT_EQ(snapshot, (std::vector<KeyRecord>{Key('A', KeyState::Clicked),
                                                Key(OS::VK_DELETE, KeyState::Released)}));
    EXPECT_TRUE(memory.Snapshot().empty());
}

TEST_F(InputManagerTest, WindowMessagesCloseMoveTheCursorAndTypeCharacters)
{
    CloseCounter closes;
    Core::Root::Get()->CloseRequested().Subscribe(&closes.listener);
    // WM_CLOSE is handled by raising the root's close request once, and WM_DESTROY is reported as
    // handled too.
    EXPECT_TRUE(manager.HandleWindowMessage(OS::WM_CLOSE, 0, 0));
    EXPECT_EQ(closes.count, 1);
    EXPECT_TRUE(manager.HandleWindowMessage(OS::WM_DESTROY, 0, 0));

    EXPECT_TRUE(manager.HandleWindowMessage(OS::WM_MOUSEMOVE, 0, OS::MakeLong(17, 23)));
    // Both halves read as unsigned.
    EXPECT_TRUE(manager.HandleWindowMessage(OS::WM_MOUSEMOVE, 0, OS::MakeLong(-1, 5)));
    // MakeLong(-1, 5) thus gives an x of 65535. Mouse moves feed only positions; movements come
    // from polling.
    EXPECT_EQ(positions.Records(), (std::vector<CursorRecord>{{17, 23, 0, 0}, {65535, 5, 0, 0}}));
    EXPECT_TRUE(movements.Records().empty());

    EXPECT_TRUE(manager.HandleWindowMessage(OS::WM_CHAR, u'\u20AC', 0));
    EXPECT_EQ(characters.Records(), (std::vector<KeyRecord>{Key(u'\u20AC', KeyState::Pressed)}));

    // These are left to DefaultProcedure. Key messages given straight to HandleWindowMessage feed
    // no key records, which come only through PumpMessages.
    for (std::uint32_t message :
         {OS::WM_KEYDOWN, OS::WM_KEYUP, OS::WM_LBUTTONDOWN, OS::WM_SIZE, OS::WM_PAINT})
        EXPECT_FALSE(manager.HandleWindowMessage(message, 'A', 0)) << message;
    EXPECT_TRUE(keys.Records().empty());

    // Through the real window: the close request leaves the window alive.
    OS::MessageQueue::Post(window.get(), OS::WM_CLOSE);
    // Because the manager handles WM_CLOSE, the procedure returns 0 without calling
    // DefaultProcedure. The close is therefore counted, but the window is not destroyed.
    manager.PumpMessages();
    EXPECT_EQ(closes.count, 2);
    EXPECT_FALSE(window->IsDestroyed());
}

TEST_F(InputManagerTest, EveryMessagePinsTheCursorCount)
{
    // Covers twelve combinations. Whatever the starting count, one message sets it to -1 when
    // hiding and to 0 when showing; for example, starting from 4 with hide set, it ends at -1.
    for (bool hide : {true, false})
        for (int start : {-7, -2, -1, 0, 1, 4})
        {
            while (OS::CursorDisplayCount() > start)
                OS::ShowCursor(false);
            while (OS::CursorDisplayCount() < start)
                OS::ShowCursor(true);
            manager.SetHideCursor(hide);
            manager.HandleWindowMessage(OS::WM_PAINT, 0, 0);
            EXPECT_EQ(OS::CursorDisplayCount(), hide ? -1 : 0)
                << "hide " << hide << ", from " << start;
        }
}

TEST_F(InputManagerTest, ConfigureNamesTheStepThatFailed)
{
    using Direct::Call;
    using Direct::DeviceKind;
    struct Case
    {
        Call call;
        DeviceKind device;
        const char16_t* message;
    };
    // Each case makes one DirectInput call fail and gives, word for word, the message the middle
    // exception must carry.
    const Case cases[] = {
        {Call::Create, DeviceKind::Mouse, u"DirectInput8Create failed."},
        {Call::CreateDevice, DeviceKind::Mouse, u"DirectInput->CreateDevice failed (for mouse)."},
        {Call::SetDataFormat, DeviceKind::Mouse, u"Mouse->SetDataFormat failed."},
        {Call::SetBufferSize, DeviceKind::Mouse,
         u"Mouse->SetProperty(DIPROP_BUFFERSIZE, ...) failed."},
        {Call::Acquire, DeviceKind::Mouse, u"Mouse->Acquire failed."},
        {Call::CreateDevice, DeviceKind::Keyboard,
         u"DirectInput->CreateDevice failed (for keyboard)."},
        {Call::SetDataFormat, DeviceKind::Keyboard,
         u"Keyboard->SetDataFormat failed (for keyboard)."},
        {Call::SetBufferSize, DeviceKind::Keyboard,
         u"Keyboard->SetProperty(DIPROP_BUFFERSIZE, ...) failed."},
        {Call::Acquire, DeviceKind::Keyboard, u"Keyboard->Acquire failed."},
    };
    for (const Case& failing : cases)
    {
        SCOPED_TRACE(Strings::ToUtf8(failing.message));
        // Uses a fresh manager per case, so each case starts from an unconfigured manager.
        InputManager fresh;
        fresh.AddStandardNodes();
        Collections::KeyValues settings("Input");
        Direct::InjectedFailure failure(failing.call, failing.device, Direct::Result::InvalidParam);
        try
        {
            fresh.Configure(settings, window.get());
            ADD_FAILURE() << "no exception";
        }
        catch (Debug::Exception* caught)
        {
            // Configure throws the exception by pointer; taking ownership deletes it at the end of
            // the block.
            std::unique_ptr<Debug::Exception> owned(caught);
            // The chain has three levels: a generic outer message, the failing step in the middle,
            // and the description of the DirectInput result innermost.
            EXPECT_EQ(owned->GetMessage(), u"Exception during creation of Input class.");
            ASSERT_NE(owned->Inner(), nullptr);
            EXPECT_EQ(owned->Inner()->GetMessage(), failing.message);
            ASSERT_NE(owned->Inner()->Inner(), nullptr);
            EXPECT_EQ(owned->Inner()->Inner()->GetMessage(),
                      u"DXGetErrorDescription: «" +
                          Direct::DescribeResult(Direct::Result::InvalidParam) + u"».");
            EXPECT_STREQ(owned->Inner()->Inner()->GetFile(), "No file info");
            EXPECT_EQ(owned->Inner()->GetLine(), 0);
        }
        // Fires exactly once, because Configure stops at the first failing step.
        EXPECT_EQ(failure.Fired(), 1);
    }

    // With nothing injected, the fixture's manager configures successfully. The empty settings
    // receive the default mouse mode, and the mouse ends up acquired.
    Collections::KeyValues settings("Input");
    manager.Configure(settings, window.get());
    EXPECT_STREQ(settings.GetString("Mouse Mode", nullptr), "Foreground Nonexclusive")
        << "the default is stored";
    ASSERT_NE(manager.GetMouse(), nullptr);
    EXPECT_TRUE(manager.GetMouse()->IsAcquired());
}

TEST_F(InputManagerTest, PollMouseTurnsItemsIntoMovementsAndNamedButtons)
{
    if (!ConfigureFocused())
        GTEST_SKIP() << "the test window cannot get the input focus here";
    Direct::Mouse& mouse = *manager.GetMouse();
    // std::uint32_t(-4) wraps to a large unsigned value that comes back as a movement of -4, so
    // axis data is read as signed. The wheel's -240 works the same way.
    mouse.Add(Direct::MouseOffset::X, std::uint32_t(-4));
    mouse.Add(Direct::MouseOffset::Y, 9);
    mouse.Add(Direct::MouseOffset::Wheel, std::uint32_t(-240));
    mouse.Add(Direct::MouseOffset::Button0 + 8, Direct::ButtonDown); // beyond the eighth button
    mouse.Add(2, 1);                                                 // no such axis
    // Button data with the high bit set reads as pressed: 0x81 on odd buttons gives Pressed and
    // 0x7F on even ones gives Released. Codes count from Button0, so code 1 is the right button.
    // The two items added just above yield no records.
    for (std::uint32_t button = 0; button < 8; ++button)
        mouse.Add(Direct::MouseOffset::Button0 + button, button % 2 ? 0x81 : 0x7F);
    manager.PollMouse();

    // Each axis item becomes its own record with only its own field set, in the order the items
    // were added.
    EXPECT_EQ(movements.Records(),
              (std::vector<CursorRecord>{{-4, 0, 0, 0}, {0, 9, 0, 0}, {0, 0, -240, 0}}));
    const char16_t* names[] = {u"Left button", u"Right button", u"Middle button", u"Button #4",
                               u"Button #5",   u"Button #6",    u"Button #7",     u"Button #8"};
    std::vector<KeyRecord> expected;
    for (std::uint16_t button = 0; button < 8; ++button)
        expected.push_back(
            Key(button, button % 2 ? KeyState::Pressed : KeyState::Released, names[button]));
    // The fields are compared one by one so that names are compared by their text.
    std::vector<KeyRecord> received = buttons.Records();
    ASSERT_EQ(received.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index)
    {
        EXPECT_EQ(received[index].code, expected[index].code);
        EXPECT_EQ(received[index].transition, expected[index].transition);
        EXPECT_EQ(std::u16string(received[index].name), names[index]);
    }
    EXPECT_EQ(InputManager::MouseButtonName(8), nullptr);
}

TEST_F(InputManagerTest, PollMouseDropsAnOverflowedBatchAndStartsAfresh)
{
    if (!ConfigureFocused())
        GTEST_SKIP() << "the test window cannot get the input focus here";
    Direct::Mouse& mouse = *manager.GetMouse();
    // One item more than MouseBufferSize overflows the buffer. The poll drops the whole batch but
    // keeps the mouse acquired, and the next poll reads only what came after.
    for (std::uint32_t index = 0; index < InputManager::MouseBufferSize + 1; ++index)
        mouse.Add(Direct::MouseOffset::X, 1);
    manager.PollMouse();
    EXPECT_TRUE(movements.Records().empty());
    EXPECT_TRUE(mouse.IsAcquired());

    mouse.Add(Direct::MouseOffset::Y, 3);
    manager.PollMouse();
    EXPECT_EQ(movements.Records(), (std::vector<CursorRecord>{{0, 3, 0, 0}}));
}

TEST_F(InputManagerTest, AFailedReadReacquiresAtMost128TimesWhileTheInputStaysLost)
{
    if (!ConfigureFocused())
        GTEST_SKIP() << "the test window cannot get the input focus here";
    using Direct::Result;
    struct Case
    {
        Result read;
        int acquireFailures; // Acquire fails with InputLost this often (-1: always)
        int expectedAcquires;
    };
    // With Acquire always lost, PollMouse gives up after ReacquireAttempts tries. With 5 losses,
    // the sixth call succeeds and stops the retries (5 + 1 = 6). Reads that fail with NotAcquired
    // or BufferOverflow cost a single Acquire.
    const Case cases[] = {
        {Result::InputLost, -1, InputManager::ReacquireAttempts},
        {Result::InputLost, 5, 6},
        {Result::NotAcquired, -1, 1},
        {Result::BufferOverflow, -1, 1},
    };
    for (const Case& failing : cases)
    {
        SCOPED_TRACE(std::to_string(std::uint32_t(failing.read)) + " / " +
                     std::to_string(failing.acquireFailures));
        // There is one item in the buffer, but the injected read failure means it never becomes a
        // movement.
        manager.GetMouse()->Add(Direct::MouseOffset::X, 1);
        // Fails a single read.
        Direct::InjectedFailure read(Direct::Call::GetDeviceData, Direct::DeviceKind::Mouse,
                                     failing.read, 1);
        Direct::InjectedFailure lost(Direct::Call::Acquire, Direct::DeviceKind::Mouse,
                                     Result::InputLost, failing.acquireFailures);
        // Counts the Acquire calls that come after the lost ones.
        Direct::InjectedFailure succeeding(Direct::Call::Acquire, Direct::DeviceKind::Mouse,
                                           Result::Ok);
        manager.PollMouse();
        EXPECT_EQ(lost.Fired() + succeeding.Fired(), failing.expectedAcquires);
        EXPECT_TRUE(movements.Records().empty());
    }

    // A real loss: the focus goes elsewhere; once it is back, the first poll acquires
    // the mouse again and later ones read.
    Direct::Mouse& mouse = *manager.GetMouse();
    // LoseInput leaves the mouse unacquired. The next poll only reacquires it, so the wheel item
    // added afterwards is what the following poll reads.
    mouse.LoseInput();
    manager.PollMouse();
    EXPECT_TRUE(mouse.IsAcquired());
    mouse.Add(Direct::MouseOffset::Wheel, 120);
    manager.PollMouse();
    EXPECT_EQ(movements.Records(), (std::vector<CursorRecord>{{0, 0, 120, 0}}));
}

TEST_F(InputManagerTest, ABackgroundWindowLeavesTheMouseBufferAlone)
{
    OS::Window other(u"Another window", 64, 64);
    if (!Input::Testing::Focus(other, "Another window", [this] { manager.PumpMessages(); }))
        GTEST_SKIP() << "no window can get the input focus here";
    Collections::KeyValues settings("Input");
    // The manager is configured for the unfocused game window, so the poll reads nothing. The item
    // stays in the device buffer, as the direct read returning a count of 1 shows.
    manager.Configure(settings, window.get()); // the game window is not the focused one
    manager.GetMouse()->Add(Direct::MouseOffset::X, 5);
    manager.PollMouse();
    EXPECT_TRUE(movements.Records().empty());

    Direct::DeviceObjectData items[4];
    std::uint32_t count = 4;
    EXPECT_EQ(manager.GetMouse()->GetDeviceData(items, count), Direct::Result::Ok);
    EXPECT_EQ(count, 1u);
}

TEST_F(InputManagerTest, APollerWaitsForMouseDataInsteadOfSpinning)
{
    // Without a mouse the wait returns false at once rather than after its time limit.
    EXPECT_FALSE(manager.WaitForMouseData(10000)) << "no mouse before Configure: no wait";
    Collections::KeyValues settings("Input");
    manager.Configure(settings, window.get());
    std::thread producer(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            manager.GetMouse()->Add(Direct::MouseOffset::X, 1);
        });
    EXPECT_TRUE(manager.WaitForMouseData(10000));
    producer.join();
    EXPECT_TRUE(manager.WaitForMouseData(10000)) << "at once while the item is unread";
    Direct::DeviceObjectData items[4];
    std::uint32_t count = 4;
    // Drains the item so the next wait has nothing to find.
    manager.GetMouse()->GetDeviceData(items, count);

    auto start = std::chrono::steady_clock::now();
    std::thread waker(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            manager.WakeMouseWaiters();
        });
    // Only the wake can end this wait early; the time check shows it did not run to its limit.
    EXPECT_FALSE(manager.WaitForMouseData(10000));
    waker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
