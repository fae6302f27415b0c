#pragma once
// A thread that repeats one step until asked to stop, with a pause request honoured
// between steps. Derived classes give the step (and optionally start and end work).
//
// The thread's lock is held for the length of each step, so whoever holds it knows the
// thread is between steps. A paused thread, and the owner asking it to stop, wait on a
// condition variable rather than polling.
//
// An exception that leaves the thread's procedure ends the thread. It is wrapped as
// "Fatal exception ended thread." (an engine exception, as inner) or "Unknown error
// ended thread."; with an error event set, a KeyValues node "Error" holding the new
// exception as a Ptr value is posted on it (the listener owns the exception); without
// one the exception is kept and handed out by TakeError(), because an exception leaving
// a thread's procedure would end the whole process.
//
// A derived class must call Stop() in its own destructor: the base destructor stops the
// thread too, but by then the derived step can no longer run safely.

#include "core/threading/CriticalSection.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Korvane::Debug
{
class Exception;
}

namespace Korvane::Events
{
class Event;
}

namespace Korvane::Threading
{

class Thread
{
public:
    explicit Thread(Events::Event* errorEvent = nullptr);
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the system thread (once).
    void Start();
    // Asks the thread to stop after its current step and waits up to `limit` for it.
    // Returns true when the thread has ended (or never started); false when it is still
    // inside a step, in which case it keeps its stop request and may be asked again.
    bool Stop(std::chrono::milliseconds limit = std::chrono::milliseconds::max());
    // Only sets the stop request (and wakes a paused thread).
    void RequestStop();

    void RequestPause(bool pause);
    bool IsPaused() const { return paused.load(); }
    bool IsRunning() const { return running.load(); }
    bool StopRequested() const { return stopRequest.load(); }
    std::uint32_t ThreadId() const { return threadId.load(); }
    void SetRepeat(bool value) { repeat = value; }

    // The exception that ended the thread when there was no error event; the caller owns it.
    Debug::Exception* TakeError();

protected:
    virtual void OnStart() {}
    // The base step waits 5 ms (or until asked to stop).
    virtual void Step();
    virtual void OnEnd() {}

    // Waits up to `duration`, returning early when a stop or pause request changes.
    void WaitForRequest(std::chrono::milliseconds duration);

private:
    void Procedure();
    void ReportError(Debug::Exception* error);

    Threads::CriticalSection stepLock;
    Events::Event* errorEvent;
    std::atomic<std::uint32_t> threadId{0};
    std::atomic<bool> running{false};
    std::atomic<bool> paused{false};
    bool repeat = true;
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> pauseRequest{false};
    std::thread system;

    // Signals request changes to the thread and its end to the owner.
    std::mutex signalLock;
    std::condition_variable signal;
    bool ended = false;
    Debug::Exception* error = nullptr;
};

} // namespace Korvane::Threading
