#pragma once
// The program's message queue, with the semantics of the platform the engine was written
// for: Peek takes the next message (window events, keys, mouse, posted messages),
// Translate turns a key press into the character messages it types, and Dispatch hands
// a message to its window's procedure.
//
// Key presses become WM_KEYDOWN / WM_SYSKEYDOWN with virtual-key codes (KeyTable.h);
// the text typed with a key is kept with its key message and becomes WM_CHAR messages
// (UTF-16 units) only when that message is translated; they are then the next messages
// of the queue. Text typed without a key message of its own (an input method) arrives
// as WM_CHAR directly. Mouse moves and buttons carry client pixels. Closing a window
// (or SIGINT / SIGTERM for the process) is WM_CLOSE to the window.
//
// Peek, Translate, Dispatch and Wait belong to the thread that created the windows (the
// main thread); Post, PostQuit and Wake may be called from any thread.

#include "platform/os/Message.h"

#include <cstdint>

namespace Korvane::OS
{

class MessageQueue
{
public:
    // Takes (or with remove = false, only reads) the next message, for any window when
    // `window` is null. Returns false when the queue is empty.
    static bool Peek(Message& message, Window* window = nullptr, bool remove = true);
    // Queues the characters typed with a WM_KEYDOWN / WM_SYSKEYDOWN (WM_CHAR /
    // WM_SYSCHAR) in front of every other message. Returns true if it queued any.
    static bool Translate(const Message& message);
    // Calls the procedure of the message's window; 0 for messages without a window.
    static std::intptr_t Dispatch(const Message& message);

    // Queues a message for `window` (null: a message of the thread, like WM_QUIT).
    static void Post(Window* window, std::uint32_t id, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    static void PostQuit(std::int32_t exitCode);

    // Waits until a message may be waiting, Wake() is called, or `timeoutMilliseconds`
    // have passed, whichever comes first. Returns true unless the time ran out.
    static bool Wait(std::uint32_t timeoutMilliseconds);
    // Ends a Wait() in progress (or the next one) at once.
    static void Wake();

    // Forgets every queued message (tests start from an empty queue).
    static void Clear();
};

} // namespace Korvane::OS
