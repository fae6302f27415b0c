#pragma once
// The input manager turns the keyboard, the mouse and the window's messages into records
// that flow through the input graph (builder/Node.h). It owns the entry nodes; consumers
// (the GUI desktop, the world) connect nodes of their own to them and read what those
// gathered once per frame.
//
// Two sources feed the entry nodes:
//  - the window's messages, pumped on the main thread (PumpMessages, and the window
//    procedure through HandleWindowMessage): key presses and releases, typed
//    characters, the absolute cursor position, the close request;
//  - the buffered mouse (Direct::Mouse), read by PollMouse on a worker: relative
//    movement, the wheel and eight buttons.
// A keyboard device is created and acquired as well, but keys always come from messages.
//
// Entry nodes (entry 0 of each list):
//   PointerDevices()[0].cursor   input/output A: absolute positions (WM_MOUSEMOVE)
//                                input/output B: relative x, y or wheel from the mouse
//   PointerDevices()[0].buttons  mouse buttons: index 0-7, down or up, with its name
//   Keyboards()[0].keys          virtual-key codes going down (WM_KEYDOWN) and up (WM_KEYUP)
//   Keyboards()[0].characters    typed UTF-16 units (WM_CHAR; Delete as 127)
// The lists are filled once by AddStandardNodes during the launch and do not change
// afterwards, so consumers on any thread may read them without a lock.

#include "platform/input/cursor/Double.h"
#include "platform/input/keys/Normal.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::OS
{
class Window;
}

namespace Korvane::Input
{

namespace Direct
{
class DirectInput;
class Device;
class Mouse;
} // namespace Direct

class InputManager
{
public:
    struct PointerDevice
    {
        std::unique_ptr<Cursor::Double> cursor;
        std::unique_ptr<Keys::Normal> buttons;
    };

    struct Keyboard
    {
        std::unique_ptr<Keys::Normal> keys;
        std::unique_ptr<Keys::Normal> characters;
    };

    static constexpr std::uint32_t MouseBufferSize = 32;
    static constexpr std::uint32_t KeyboardBufferSize = 256;
    // Items PollMouse reads at most per call, into a fixed array on its stack.
    static constexpr std::uint32_t MouseReadItems = 256;
    // Acquire calls at most, in all, after a read that reported the input lost.
    static constexpr int ReacquireAttempts = 128;

    // "Left button", "Right button", "Middle button", "Button #4" ... "Button #8";
    // null beyond the eighth.
    static const char16_t* MouseButtonName(std::uint32_t index);

    InputManager();
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // Appends the mouse's pair of entry nodes and the keyboard's. Once, right after
    // construction.
    void AddStandardNodes();

    // Creates and acquires the mouse and keyboard devices; `window` is the game window,
    // the one that must be in the foreground for the mouse to be read. Throws the
    // chain "Exception during creation of Input class." → the step that failed → the
    // device's description of the result. Once, after the window exists.
    void Configure(Collections::KeyValues& settings, OS::Window* window);

    // Main thread: takes every pending message. Key presses go to the key node and are
    // translated (the characters they type become the next messages), not dispatched;
    // Delete goes to the character node as 127 instead. Key releases go to the key node
    // and are dispatched; WM_QUIT is dropped; the rest is dispatched.
    void PumpMessages();

    // The window procedure's first stop, for every message; false leaves the message to
    // the default procedure. Pins the cursor's display count (hidden: -1, shown: 0);
    // WM_CLOSE posts the root's CloseRequested and is handled, so the window stays.
    bool HandleWindowMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    // Worker: reads the mouse's buffered items into the entry nodes, when the game
    // window is in the foreground. A failed read (input lost, buffer overflow) drops
    // the items and acquires the mouse again.
    void PollMouse();

    // Blocks until the mouse holds unread items, WakeMouseWaiters() is called or the time
    // has passed, so a polling task need not spin. True when items are waiting. A lost
    // mouse gathers nothing until PollMouse acquires it again, so pollers call PollMouse
    // after every wait, whatever it returned. Returns false at once before Configure.
    bool WaitForMouseData(std::uint32_t timeoutMilliseconds);
    void WakeMouseWaiters();

    // Called after PumpMessages handled messages and after PollMouse read mouse items,
    // once the entry nodes have them (on the pumping or polling thread): a frame cycle
    // that waits while nothing changes wakes up here.
    void SetActivityHandler(std::function<void()> handler);

    // Whether the system cursor is hidden over the window (set by the startup task).
    void SetHideCursor(bool hide) { hideCursor = hide; }
    bool GetHideCursor() const { return hideCursor; }

    const std::vector<PointerDevice>& PointerDevices() const { return pointerDevices; }
    const std::vector<Keyboard>& Keyboards() const { return keyboards; }

    // The mouse device, null before Configure.
    Direct::Mouse* GetMouse() const { return mouse.get(); }

private:
    void ReportActivity();
    std::mutex activityLock;
    std::function<void()> activityHandler;
    void PinCursorCount();
    void SendKey(std::uintptr_t code, std::uint8_t transition);
    void SendCharacter(std::uintptr_t code);

    std::unique_ptr<Direct::DirectInput> directInput;
    std::unique_ptr<Direct::Mouse> mouse;
    std::unique_ptr<Direct::Device> keyboard;
    OS::Window* window = nullptr;
    std::vector<PointerDevice> pointerDevices;
    std::vector<Keyboard> keyboards;
    std::atomic<bool> hideCursor{false};
};

} // namespace Korvane::Input
