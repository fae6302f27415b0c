/*
 * Feeds the input graph from two sources: window messages, which carry keys, characters and the
 * absolute mouse position, and buffered DirectInput mouse reads, which carry relative movement,
 * wheel and button changes. Configure creates and acquires the DirectInput mouse and keyboard and
 * records the game window. AddStandardNodes creates the first pointer and keyboard entries; every
 * sender writes only to the front entry of its list and does nothing while that list is empty. A
 * pump or poll that saw any input calls the activity handler once, outside the lock that guards
 * it.
 */
#include "platform/input/InputManager.h"

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "platform/input/direct/DirectInput.h"
#include "platform/input/direct/Mouse.h"
#include "platform/os/Cursor.h"
#include "platform/os/Message.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/VirtualKeys.h"
#include "platform/os/Window.h"

namespace Korvane::Input
{

namespace
{
// Codes at or above this are outside what a key or character message can carry; such
// messages come from outside the program and are ignored.
constexpr std::uintptr_t CodeLimit = 0xFFFF;
// This is sent as the character for the Delete key, which PumpMessages does not forward as a key.
constexpr std::uint16_t DeleteCharacter = 127;

constexpr const char16_t* MouseButtonNames[Direct::MouseOffset::ButtonCount] = {
    u"Left button", u"Right button", u"Middle button", u"Button #4",
    u"Button #5",   u"Button #6",    u"Button #7",     u"Button #8",
};

// Throws the step's error, with the device's description of the result inside.
void Check(Direct::Result result, const char16_t* failure)
{
    if (Direct::Succeeded(result))
        return;
    throw new Debug::Exception(
        failure,
        new Debug::Exception(u"DXGetErrorDescription: «" + Direct::DescribeResult(result) + u"»."));
}
} // namespace

const char16_t* InputManager::MouseButtonName(std::uint32_t index)
{
    // Indices past the button table give nullptr.
    return index < Direct::MouseOffset::ButtonCount ? MouseButtonNames[index] : nullptr;
}

InputManager::InputManager() = default;

InputManager::~InputManager()
{
    // The devices go first, so no input arrives while the entry nodes let go of their links.
    keyboard.reset();
    // Both devices are released before the DirectInput object they were created from, and the
    // entry nodes go last.
    mouse.reset();
    directInput.reset();
    pointerDevices.clear();
    keyboards.clear();
}

void InputManager::AddStandardNodes()
{
    // Each pointer entry pairs a cursor node with a button node, and each keyboard entry pairs a
    // key node with a character node.
    pointerDevices.push_back(
        {std::make_unique<Cursor::Double>(), std::make_unique<Keys::Normal>()});
    keyboards.push_back({std::make_unique<Keys::Normal>(), std::make_unique<Keys::Normal>()});
}

void InputManager::Configure(Collections::KeyValues& settings, OS::Window* gameWindow)
{
    try
    {
        // Read for the settings file's sake (the default is stored); it selects nothing.
        settings.GetString("Mouse Mode", "Foreground Nonexclusive");
        // Kept for PollMouse, which reads only while this window is in the foreground.
        window = gameWindow;

        // Each Check throws an exception carrying the step's message and the device's description;
        // the catch below wraps it again, so a failure nests three deep. No later step runs after
        // a failure.
        Check(Direct::DirectInput::Create(Direct::DirectInput::Version, directInput),
              u"DirectInput8Create failed.");

        Check(directInput->CreateMouse(mouse), u"DirectInput->CreateDevice failed (for mouse).");
        Check(mouse->SetDataFormat(Direct::DataFormat::Mouse2), u"Mouse->SetDataFormat failed.");
        Check(mouse->SetBufferSize(MouseBufferSize),
              u"Mouse->SetProperty(DIPROP_BUFFERSIZE, ...) failed.");
        Check(mouse->Acquire(), u"Mouse->Acquire failed.");

        Check(directInput->CreateKeyboard(keyboard),
              u"DirectInput->CreateDevice failed (for keyboard).");
        Check(keyboard->SetDataFormat(Direct::DataFormat::Keyboard),
              u"Keyboard->SetDataFormat failed (for keyboard).");
        Check(keyboard->SetBufferSize(KeyboardBufferSize),
              u"Keyboard->SetProperty(DIPROP_BUFFERSIZE, ...) failed.");
        Check(keyboard->Acquire(), u"Keyboard->Acquire failed.");
    }
    catch (Debug::Exception* caught)
    {
        throw new Debug::Exception(u"Exception during creation of Input class.", caught);
    }
    catch (...)
    {
        // Any other exception type is replaced by a generic one that carries no cause.
        throw new Debug::Exception(u"Unknown error during creation of Input class.");
    }
}

void InputManager::SetActivityHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> guard(activityLock);
    activityHandler = std::move(handler);
}

// The handler is copied under the lock and called outside it, so it may itself call
// SetActivityHandler without blocking on the non-recursive mutex.
void InputManager::ReportActivity()
{
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> guard(activityLock);
        handler = activityHandler;
    }
    if (handler)
        handler();
}

void InputManager::PumpMessages()
{
    OS::Message message;
    bool any = false;
    // The report runs as the function leaves, including when a node throws, and calls the handler
    // at most once however many messages were pumped.
    struct Report
    {
        InputManager& manager;
        bool& any;
        ~Report()
        {
            if (any)
                manager.ReportActivity();
        }
    } report{*this, any};
    while (OS::MessageQueue::Peek(message))
    {
        any = true;
        switch (message.id)
        {
        // WM_QUIT is consumed here without dispatch, and the loop goes on draining the queue.
        case OS::WM_QUIT:
            break;
        case OS::WM_KEYDOWN:
            if (message.wParam == OS::VK_DELETE)
            {
                // Delete types a character of its own; the key node never sees it go down.
                SendCharacter(DeleteCharacter);
                break;
            }
            // A key going down goes to the key node and is passed to Translate rather than
            // Dispatch; character messages reach SendCharacter through HandleWindowMessage.
            SendKey(message.wParam, KeyState::Pressed);
            OS::MessageQueue::Translate(message);
            break;
        case OS::WM_KEYUP:
            SendKey(message.wParam, KeyState::Released);
            OS::MessageQueue::Dispatch(message);
            break;
        default:
            OS::MessageQueue::Dispatch(message);
            break;
        }
    }
}

bool InputManager::HandleWindowMessage(std::uint32_t message, std::uintptr_t wParam,
                                       std::intptr_t lParam)
{
    // The cursor count is pinned on every window message the manager sees, handled or not.
    PinCursorCount();
    switch (message)
    {
    case OS::WM_CLOSE:
        // Handled: the window stays until the teardown; the frame cycle winds down first.
        Core::Root::Get()->CloseRequested().Post();
        return true;
    case OS::WM_DESTROY:
        return true;
    case OS::WM_CHAR:
        SendCharacter(wParam);
        return true;
    case OS::WM_MOUSEMOVE:
    {
        if (pointerDevices.empty())
            return true;
        CursorRecord position;
        // lParam packs x in its low 16 bits and y in its high 16, so 0x00C80064 gives x 100 and y
        // 200.
        position.x = float(std::uint32_t(lParam) & 0xFFFF);
        position.y = float((std::uint32_t(lParam) >> 16) & 0xFFFF);
        Cursor::Double& node = *pointerDevices.front().cursor;
        // Absolute positions enter the cursor node through InputA; PollMouse's relative movements
        // use InputB.
        node.Accept(node.InputA(), &position);
        return true;
    }
    default:
        return false;
    }
}

void InputManager::PollMouse()
{
    // Reads only while the game window is the foreground window.
    if (!mouse || !window || OS::Window::Foreground() != window)
        return;
    Direct::DeviceObjectData items[MouseReadItems];
    // count goes in as the capacity of items and comes back as the number read.
    std::uint32_t count = MouseReadItems;
    Direct::Result result = mouse->GetDeviceData(items, count);
    // Any result other than Ok drops this read and Acquire is tried once. Only when the read
    // reported InputLost is Acquire retried, and only while it keeps returning InputLost, for at
    // most ReacquireAttempts calls in all.
    if (result != Direct::Result::Ok)
    {
        // This read's items are dropped; the next poll starts afresh.
        Direct::Result acquired = mouse->Acquire();
        if (result == Direct::Result::InputLost)
            for (int attempt = 1;
                 attempt < ReacquireAttempts && acquired == Direct::Result::InputLost; ++attempt)
                acquired = mouse->Acquire();
        return;
    }
    if (pointerDevices.empty())
        return;
    struct Report
    {
        InputManager& manager;
        bool any;
        ~Report()
        {
            if (any)
                manager.ReportActivity();
        }
    } report{*this, count > 0};
    Cursor::Double& cursor = *pointerDevices.front().cursor;
    Keys::Normal& buttons = *pointerDevices.front().buttons;
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const Direct::DeviceObjectData& item = items[index];
        // The data word is reinterpreted as signed, so 0xFFFFFFFB becomes −5.
        float change = float(std::int32_t(item.data));
        CursorRecord movement;
        // Each item makes one fresh record with a single filled component, as CursorRecord
        // requires.
        switch (item.offset)
        {
        case Direct::MouseOffset::X:
            movement.x = change;
            cursor.Accept(cursor.InputB(), &movement);
            break;
        case Direct::MouseOffset::Y:
            movement.y = change;
            cursor.Accept(cursor.InputB(), &movement);
            break;
        case Direct::MouseOffset::Wheel:
            movement.z = change;
            cursor.Accept(cursor.InputB(), &movement);
            break;
        default:
            if (item.offset >= Direct::MouseOffset::Button0 &&
                item.offset < Direct::MouseOffset::Button0 + Direct::MouseOffset::ButtonCount)
            {
                // Button codes are 0-based from Button0, so the third button's item gives code 2
                // and the name "Middle button".
                std::uint32_t button = item.offset - Direct::MouseOffset::Button0;
                KeyRecord record;
                record.code = std::uint16_t(button);
                // Only the ButtonDown bit of the data decides between pressed and released.
                record.transition =
                    (item.data & Direct::ButtonDown) ? KeyState::Pressed : KeyState::Released;
                record.name = MouseButtonNames[button];
                buttons.Accept(buttons.Input(), &record);
            }
            break;
        }
    }
}

bool InputManager::WaitForMouseData(std::uint32_t timeoutMilliseconds)
{
    return mouse && mouse->WaitForData(timeoutMilliseconds);
}

void InputManager::WakeMouseWaiters()
{
    if (mouse)
        mouse->Wake();
}

void InputManager::PinCursorCount()
{
    // The count is only learnt from ShowCursor's result: step past the pinned value, then
    // back onto it, which also brings a count from the far side of it (another hider
    // or shower) back to -1 (hidden) or 0 (shown).
    if (hideCursor)
    {
        // When hiding from a count of 0, false gives −1 and then −2, and true brings it back to
        // −1. From −5, the first call gives −6, the first loop does nothing and the second counts
        // up to −1.
        std::int32_t count = OS::ShowCursor(false);
        while (count >= -1)
            count = OS::ShowCursor(false);
        while (count < -1)
            count = OS::ShowCursor(true);
    }
    else
    {
        // When showing from −1, true gives 0 and then 1, and false brings it back to 0.
        std::int32_t count = OS::ShowCursor(true);
        while (count <= 0)
            count = OS::ShowCursor(true);
        while (count > 0)
            count = OS::ShowCursor(false);
    }
}

void InputManager::SendKey(std::uintptr_t code, std::uint8_t transition)
{
    // Codes of CodeLimit and above are dropped, as are all keys while no keyboard entry exists.
    if (code >= CodeLimit || keyboards.empty())
        return;
    KeyRecord record;
    record.code = std::uint16_t(code);
    record.transition = transition;
    Keys::Normal& node = *keyboards.front().keys;
    node.Accept(node.Input(), &record);
}

void InputManager::SendCharacter(std::uintptr_t code)
{
    if (code >= CodeLimit || keyboards.empty())
        return;
    KeyRecord record;
    record.code = std::uint16_t(code);
    // Characters are sent only as presses; no release follows.
    record.transition = KeyState::Pressed;
    Keys::Normal& node = *keyboards.front().characters;
    node.Accept(node.Input(), &record);
}

} // namespace Korvane::Input
