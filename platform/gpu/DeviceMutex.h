#pragma once
// The one re-entrant mutex that serialises every call on a device, and the keeper of the
// GL context's thread.
//
// A GL context can be current on one thread at a time, and EGL refuses a surface that is
// current on another thread, so the context follows the mutex: the first GL work inside
// a hold makes it current on the holding thread, and the end of the outermost hold
// releases it. Making a context current costs tens to hundreds of microseconds on
// software drivers, so callers take the mutex once around a bracket of device work (a
// whole frame, a whole upload) rather than letting every call take it alone; calls
// inside a bracket only count the nesting.
//
// Present asks for its frame-pacing wait through DeferWaitUntil: the wait runs on the
// presenting thread after the outermost hold has ended and the mutex is free, so loader
// threads can upload while the render thread waits for the next refresh.
//
// Usable with std::lock_guard / std::unique_lock (lock, unlock, try_lock).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Korvane::GPU
{

class DeviceMutex
{
public:
    using Clock = std::chrono::steady_clock;

    DeviceMutex() = default;
    DeviceMutex(const DeviceMutex&) = delete;
    DeviceMutex& operator=(const DeviceMutex&) = delete;

    void Enter();
    void Leave();
    bool TryEnter();

    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

    bool IsHeldByThisThread() const;
    // Nesting depth of the calling thread's hold (0 when it does not hold the mutex).
    int HoldDepth() const;

    // Makes the context current on the holding thread if this hold has not done so yet.
    // Returns false when there is no context (the device is gone) or it cannot be made
    // current. Only while held.
    bool MakeContextCurrent();

    // Attaches the context (SDL window and GL context handles) that holds follow; null
    // handles detach it. Only while held by the calling thread.
    void AttachContext(void* window, void* context);

    // Records a wait that the holding thread performs once its outermost hold has ended
    // (the later of two requests wins). Only while held.
    void DeferWaitUntil(Clock::time_point deadline);

    // Times the context was made current since construction (for benchmarks and tests).
    std::uint64_t ContextSwitchCount() const { return contextSwitches; }
    // How long the mutex has been held since construction, by any thread, counting each
    // outermost hold from its entry to its end (a deferred wait is not part of it); for
    // benchmarks.
    Clock::duration HeldTime() const { return Clock::duration(heldTicks.load()); }

private:
    void BeginHold();

    std::recursive_mutex mutex;
    // Written only by the holding thread; read by any thread to ask "do I hold it?".
    std::atomic<std::thread::id> owner{};
    // Below: touched only by the thread that holds the mutex.
    int depth = 0;
    bool contextCurrent = false;
    void* window = nullptr;
    void* context = nullptr;
    bool waitPending = false;
    Clock::time_point waitDeadline;
    std::uint64_t contextSwitches = 0;
    Clock::time_point holdStart;
    std::atomic<Clock::rep> heldTicks{0};
};

} // namespace Korvane::GPU
