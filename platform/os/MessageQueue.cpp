/*
 * Turns SDL events into Windows-style Messages in one process-wide deque guarded by queueLock.
 * Peek first pumps SDL, which is main-thread only, and converts each event under the lock. A
 * key-down entry carries the text SDL reports right after it; Peek stashes that text when it
 * removes the message, and Translate queues it as character messages at the front. Post and Wake
 * may come from other threads. Wake sets `woken` and, once video is up, pushes one custom SDL
 * event so that a Wait sleeping inside SDL returns. Without video, Wait sleeps on a condition
 * variable instead.
 */
#include "platform/os/MessageQueue.h"

#include "core/Clock.h"
#include "core/strings/String.h"
#include "platform/os/KeyTable.h"
#include "platform/os/Video.h"
#include "platform/os/VirtualKeys.h"
#include "platform/os/Window.h"

#include <SDL.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace Korvane::OS
{

namespace
{
// Window identifiers are kept instead of pointers, so a window destroyed while its messages wait
// is detected in Peek.
struct Queued
{
    Message message;
    std::uint32_t windowIdentifier = 0; // 0: a message of the thread
    std::u16string typed;               // text typed with a key message
};

std::mutex queueLock;
std::condition_variable queueChanged; // for waits while video is not started
std::deque<Queued> queue;
std::uint64_t lastSerial = 0;
// Set by Wake and consumed by the next Wait, so a Wake that comes before Wait still ends it at
// once.
bool woken = false;
// True while a wake event sits in SDL's queue, which keeps at most one there.
bool wakeEventPending = false;
// 0 until RegisterWakeEvent succeeds; Wake pushes no SDL event before then.
std::uint32_t wakeEventType = 0;

// What the last pumped SDL event was, so text can join the key that typed it.
bool lastEventWasKeyDown = false;
// Serial of the newest key-down entry, which ConvertText searches for.
std::uint64_t lastKeyDownSerial = 0;
// The text of the key message last taken from the queue, for Translate.
std::uint64_t takenKeySerial = 0;
// Left by Peek on removal; Translate uses it only when the message's serial equals takenKeySerial.
std::u16string takenKeyText;

// Mouse button state as the converted events have left it (MK_* flags).
std::uintptr_t buttonState = 0;

// Queue lock held.
Queued& Push(std::uint32_t windowIdentifier, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Serials only grow, starting at 1, so 0 never names a message.
    Queued entry;
    entry.message.id = id;
    entry.message.wParam = wParam;
    entry.message.lParam = lParam;
    entry.message.time = Core::MillisecondsSinceStart();
    entry.message.serial = ++lastSerial;
    entry.windowIdentifier = windowIdentifier;
    queue.push_back(std::move(entry));
    return queue.back();
}

std::uintptr_t ModifierFlags()
{
    SDL_Keymod modifiers = SDL_GetModState();
    std::uintptr_t flags = buttonState;
    if (modifiers & KMOD_SHIFT)
        flags |= MK_SHIFT;
    if (modifiers & KMOD_CTRL)
        flags |= MK_CONTROL;
    return flags;
}

std::uintptr_t ButtonFlag(std::uint8_t button)
{
    switch (button)
    {
    case SDL_BUTTON_LEFT: return MK_LBUTTON;
    case SDL_BUTTON_RIGHT: return MK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return MK_MBUTTON;
    case SDL_BUTTON_X1: return MK_XBUTTON1;
    case SDL_BUTTON_X2: return MK_XBUTTON2;
    default: return 0;
    }
}

// The characters a key types by itself: the control characters that never come as text.
std::u16string ControlCharacters(std::uint8_t virtualKey, SDL_Keymod modifiers)
{
    // Ctrl with a letter gives the matching control code: Ctrl+A is 1 and Ctrl+Z is 26. With Alt
    // also held, no character is produced.
    if ((modifiers & KMOD_CTRL) && !(modifiers & KMOD_ALT) && virtualKey >= 'A' && virtualKey <= 'Z')
        return std::u16string(1, char16_t(virtualKey - 'A' + 1));
    switch (virtualKey)
    {
    case VK_BACK: return u"\b";
    case VK_TAB: return u"\t";
    case VK_RETURN: return u"\r";
    case VK_ESCAPE: return u"\x1B";
    default: return {};
    }
}

void ConvertKey(const SDL_KeyboardEvent& event)
{
    KeyCode key = KeyCodeFromSdl(event.keysym.scancode, event.keysym.sym);
    if (key.virtualKey == 0)
        return;
    bool down = event.type == SDL_KEYDOWN;
    SDL_Keymod modifiers = SDL_Keymod(event.keysym.mod);
    bool alt = (modifiers & KMOD_ALT) != 0;
    // Keys pressed with Alt held, and F10, are system keys.
    bool system = alt || key.virtualKey == VK_F10 || key.virtualKey == VK_MENU;
    std::uint32_t id = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // Example: a release of an extended key with scan code 0x10 gives 0x00100001, then 0x01100001
    // with bit 24, then 0xC1100001 with bits 30 and 31. The cast through int32 makes that lParam
    // negative.
    std::uint32_t bits = 1u | (std::uint32_t(key.scanCode) << 16);
    if (key.extended)
        bits |= 1u << 24;
    if (alt)
        bits |= 1u << 29;
    // The previous-state bit is set for auto-repeats and releases.
    if (!down || event.repeat)
        bits |= 1u << 30;
    if (!down)
        bits |= 1u << 31;
    Queued& entry = Push(event.windowID, id, key.virtualKey, std::intptr_t(std::int32_t(bits)));
    if (down)
    {
        entry.typed = ControlCharacters(key.virtualKey, modifiers);
        lastKeyDownSerial = entry.message.serial;
    }
    // Convert has already cleared this flag; only a key-down leaves it set, for a text event that
    // follows at once.
    lastEventWasKeyDown = down;
}

void ConvertText(const SDL_TextInputEvent& event)
{
    std::u16string text = Strings::FromUtf8(event.text);
    // Text joins a key only when the SDL event just before it was that key-down. If Peek has
    // already removed the entry, the search fails and the text falls through to WM_CHAR.
    if (lastEventWasKeyDown)
    {
        for (auto entry = queue.rbegin(); entry != queue.rend(); ++entry)
        {
            if (entry->message.serial == lastKeyDownSerial)
            {
                entry->typed += text;
                return;
            }
        }
    }
    // Text without a key message still queued (an input method, or the key message was
    // already taken): characters of their own.
    for (char16_t unit : text)
        Push(event.windowID, WM_CHAR, unit, 1);
}

void ConvertWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event)
    {
    case SDL_WINDOWEVENT_CLOSE: Push(event.windowID, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Push(event.windowID, WM_ACTIVATE, WA_ACTIVE, 0);
        Push(event.windowID, WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Push(event.windowID, WM_ACTIVATE, WA_INACTIVE, 0);
        Push(event.windowID, WM_KILLFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Push(event.windowID, WM_SIZE, SIZE_RESTORED, MakeLong(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_MINIMIZED: Push(event.windowID, WM_SIZE, SIZE_MINIMIZED, 0); break;
    case SDL_WINDOWEVENT_MAXIMIZED: Push(event.windowID, WM_SIZE, SIZE_MAXIMIZED, 0); break;
    case SDL_WINDOWEVENT_MOVED: Push(event.windowID, WM_MOVE, 0, MakeLong(event.data1, event.data2)); break;
    case SDL_WINDOWEVENT_SHOWN: Push(event.windowID, WM_SHOWWINDOW, 1, 0); break;
    case SDL_WINDOWEVENT_HIDDEN: Push(event.windowID, WM_SHOWWINDOW, 0, 0); break;
    case SDL_WINDOWEVENT_EXPOSED: Push(event.windowID, WM_PAINT, 0, 0); break;
    default: break;
    }
}

// Queue lock held.
void Convert(const SDL_Event& event)
{
    // Every event clears the link, so anything between a key and its text separates them.
    bool keyDownBefore = lastEventWasKeyDown;
    lastEventWasKeyDown = false;
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP: ConvertKey(event.key); break;
    case SDL_TEXTINPUT:
        // The flag is restored only for ConvertText and cleared after it, so a second text event
        // after the same key becomes WM_CHAR messages of its own.
        lastEventWasKeyDown = keyDownBefore;
        ConvertText(event.text);
        lastEventWasKeyDown = false;
        break;
    case SDL_MOUSEMOTION:
        Push(event.motion.windowID, WM_MOUSEMOVE, ModifierFlags(), MakeLong(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        std::uintptr_t flag = ButtonFlag(event.button.button);
        if (!flag)
            break;
        // The state is updated before ModifierFlags reads it, so a down message includes its own
        // button and an up message no longer does.
        buttonState = down ? (buttonState | flag) : (buttonState & ~flag);
        std::uint32_t id = 0;
        std::uintptr_t wParam = ModifierFlags();
        switch (event.button.button)
        {
        case SDL_BUTTON_LEFT: id = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: id = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: id = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        default:
            id = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
            // X buttons also put 1 (X1) or 2 (X2) in the high word of wParam.
            wParam |= std::uintptr_t(event.button.button == SDL_BUTTON_X1 ? 1 : 2) << 16;
            break;
        }
        Push(event.button.windowID, id, wParam, MakeLong(event.button.x, event.button.y));
        break;
    }
    case SDL_MOUSEWHEEL:
    {
        // Flipped wheels are negated so that positive always means the same direction.
        int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (steps == 0)
            break;
        // The wheel message carries screen coordinates.
        int x = 0, y = 0;
        // The position is read when the event is pumped, not when the wheel turned.
        SDL_GetGlobalMouseState(&x, &y);
        // Example: 2 steps put 240 in the high word; -1 step puts uint16(-120), which HighWord
        // reads back as -120. Modifier flags are cut to the low word.
        std::uintptr_t wParam = (ModifierFlags() & 0xFFFF) | (std::uintptr_t(std::uint16_t(steps * WHEEL_DELTA)) << 16);
        Push(event.wheel.windowID, WM_MOUSEWHEEL, wParam, MakeLong(x, y));
        break;
    }
    case SDL_WINDOWEVENT: ConvertWindowEvent(event.window); break;
    // Each window known at this moment gets its own WM_CLOSE.
    case SDL_QUIT:
        // The process was asked to end (SIGINT, SIGTERM): every window is asked to close.
        for (Window* window : Window::All())
            Push(window->Identifier(), WM_CLOSE, 0, 0);
        break;
    // The wake event clears wakeEventPending, so the next Wake may push another one.
    default:
        if (event.type == wakeEventType)
            wakeEventPending = false;
        break;
    }
}

void RegisterWakeEvent()
{
    // The event type is registered lazily, once video is up. A failed registration (-1) leaves the
    // type 0 and is retried on the next call.
    if (wakeEventType == 0 && VideoInitialised())
    {
        std::uint32_t type = SDL_RegisterEvents(1);
        if (type != std::uint32_t(-1))
            wakeEventType = type;
    }
}

// Moves every pending SDL event into the queue. Main thread only.
void Pump()
{
    if (!VideoInitialised())
        return;
    SDL_PumpEvents();
    // Events are taken in batches of 64. The lock is held only while a batch is converted, so
    // posts from other threads can interleave between batches.
    SDL_Event events[64];
    for (;;)
    {
        int count = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (count <= 0)
            break;
        std::lock_guard<std::mutex> guard(queueLock);
        RegisterWakeEvent();
        for (int index = 0; index < count; ++index)
            Convert(events[index]);
    }
}

bool Matches(const Queued& entry, Window* window)
{
    // A null filter matches every entry, thread messages included.
    return !window || entry.windowIdentifier == window->Identifier();
}
} // namespace

bool MessageQueue::Peek(Message& message, Window* window, bool remove)
{
    Pump();
    std::lock_guard<std::mutex> guard(queueLock);
    for (auto entry = queue.begin(); entry != queue.end();)
    {
        // Thread messages (identifier 0) keep a null window.
        Window* target = nullptr;
        // Entries of destroyed windows are dropped as the scan reaches them, even when the filter
        // would skip them.
        if (entry->windowIdentifier != 0)
        {
            target = Window::FromIdentifier(entry->windowIdentifier);
            if (!target)
            {
                entry = queue.erase(entry); // its window is gone
                continue;
            }
        }
        if (!Matches(*entry, window))
        {
            ++entry;
            continue;
        }
        message = entry->message;
        message.window = target;
        if (remove)
        {
            // Any removed message replaces the stash, so only the message removed last can be
            // translated.
            takenKeySerial = entry->message.serial;
            takenKeyText = std::move(entry->typed);
            queue.erase(entry);
        }
        return true;
    }
    return false;
}

bool MessageQueue::Translate(const Message& message)
{
    if (message.id != WM_KEYDOWN && message.id != WM_SYSKEYDOWN)
        return false;
    std::lock_guard<std::mutex> guard(queueLock);
    // A message only peeked (remove false) never becomes takenKeySerial, and a second Translate
    // finds the text already cleared.
    if (message.serial != takenKeySerial || takenKeyText.empty())
        return false;
    std::uint32_t id = message.id == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    std::uint32_t windowIdentifier = message.window ? message.window->Identifier() : 0;
    // In front of everything else, in typing order.
    for (auto unit = takenKeyText.rbegin(); unit != takenKeyText.rend(); ++unit)
    {
        // Units are pushed in reverse to the front, so "ab" queues b first and then a ahead of it,
        // leaving a, b in order. Their new serials are larger than those behind them.
        Queued entry;
        entry.message.id = id;
        entry.message.wParam = *unit;
        // Keeps the key's bits, including a negative 32-bit value, as an unsigned 32-bit lParam.
        entry.message.lParam = message.lParam & 0xFFFFFFFF;
        entry.message.time = message.time;
        entry.message.serial = ++lastSerial;
        entry.windowIdentifier = windowIdentifier;
        queue.push_front(std::move(entry));
    }
    takenKeyText.clear();
    return true;
}

std::intptr_t MessageQueue::Dispatch(const Message& message)
{
    return message.window ? message.window->Dispatch(message) : 0;
}

void MessageQueue::Post(Window* window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    {
        std::lock_guard<std::mutex> guard(queueLock);
        Push(window ? window->Identifier() : 0, id, wParam, lParam);
        // A posted message between a key and its text separates them, as any SDL event would.
        lastEventWasKeyDown = false;
    }
    Wake();
}

void MessageQueue::PostQuit(std::int32_t exitCode)
{
    // The exit code is sign-extended first: -1 becomes an all-ones wParam.
    Post(nullptr, WM_QUIT, std::uintptr_t(std::intptr_t(exitCode)), 0);
}

bool MessageQueue::Wait(std::uint32_t timeoutMilliseconds)
{
    {
        std::unique_lock<std::mutex> guard(queueLock);
        // A message already queued, or a Wake already pending, ends the wait at once.
        if (!queue.empty() || woken)
        {
            woken = false;
            return true;
        }
        // Without video no SDL events exist, so the condition variable alone is waited on, and the
        // wait returns false on timeout.
        if (!VideoInitialised())
        {
            bool signalled = queueChanged.wait_for(guard, std::chrono::milliseconds(timeoutMilliseconds),
                                                   [] { return !queue.empty() || woken; });
            woken = false;
            return signalled;
        }
        // The wake event is registered before sleeping so that a Wake from another thread can
        // reach SDL's wait.
        RegisterWakeEvent();
    }
    // SDL sleeps on the display connection until an event (a wake included) arrives.
    bool signalled = SDL_WaitEventTimeout(nullptr, int(timeoutMilliseconds)) == 1;
    // A null event pointer leaves the event in SDL's queue for the next Pump. A result of 1 means
    // an event is available; otherwise the time ran out or the wait failed.
    std::lock_guard<std::mutex> guard(queueLock);
    woken = false;
    return signalled;
}

void MessageQueue::Wake()
{
    bool pushWakeEvent = false;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        woken = true;
        // The SDL event is pushed outside the lock.
        if (wakeEventType != 0 && !wakeEventPending)
        {
            wakeEventPending = true;
            pushWakeEvent = true;
        }
    }
    // Wakes a Wait on the no-video path.
    queueChanged.notify_all();
    if (pushWakeEvent)
    {
        SDL_Event event{};
        event.type = wakeEventType;
        SDL_PushEvent(&event);
    }
}

void MessageQueue::Clear()
{
    // Pumps first so that events still inside SDL are discarded too.
    Pump();
    std::lock_guard<std::mutex> guard(queueLock);
    queue.clear();
    takenKeyText.clear();
    lastEventWasKeyDown = false;
    woken = false;
}

} // namespace Korvane::OS
