/*
 * Runs Procedure on a system thread: OnStart, then Step repeated under stepLock until a stop is
 * requested, then OnEnd, with any escaping exception wrapped and posted or kept. Requests and the
 * end of the thread both pass through signalLock and signal, so Stop, RequestPause and
 * WaitForRequest wake each other instead of polling. Start resets ended, and the thread sets it as
 * its last act, which is what Stop waits on before joining.
 */
#include "core/threading/Thread.h"

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/events/Event.h"

namespace Korvane::Threading
{

Thread::Thread(Events::Event* errorEvent) : errorEvent(errorEvent) {}

Thread::~Thread()
{
    // Stopping first means the thread can no longer be storing an error when error is deleted.
    Stop();
    delete error;
}

void Thread::Start()
{
    // Does nothing while the system thread is joinable, so it is never started twice.
    if (system.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(signalLock);
        ended = false;
    }
    paused = false;
    pauseRequest = false;
    // Running from here on, so a Stop() that comes before the procedure's first line
    // still waits for it.
    running = true;
    system = std::thread([this] { Procedure(); });
}

void Thread::RequestStop()
{
    {
        std::lock_guard<std::mutex> guard(signalLock);
        stopRequest = true;
    }
    signal.notify_all();
}

bool Thread::Stop(std::chrono::milliseconds limit)
{
    RequestStop();
    if (!system.joinable())
        return true;
    {
        std::unique_lock<std::mutex> guard(signalLock);
        auto isEnded = [this] { return ended; };
        // milliseconds::max() means no limit, so the wait has no deadline at all.
        if (limit == std::chrono::milliseconds::max())
            signal.wait(guard, isEnded);
        else if (!signal.wait_for(guard, limit, isEnded))
            return false;
    }
    // ended is only set after the procedure's last work, so this join returns promptly.
    system.join();
    return true;
}

void Thread::RequestPause(bool pause)
{
    {
        std::lock_guard<std::mutex> guard(signalLock);
        pauseRequest = pause;
    }
    signal.notify_all();
}

Debug::Exception* Thread::TakeError()
{
    std::lock_guard<std::mutex> guard(signalLock);
    Debug::Exception* taken = error;
    error = nullptr;
    return taken;
}

void Thread::Step()
{
    WaitForRequest(std::chrono::milliseconds(5));
}

void Thread::WaitForRequest(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> guard(signalLock);
    // Comparing with the value at entry lets both a pause and an unpause end the wait early, as a
    // stop does.
    bool pauseAtStart = pauseRequest;
    signal.wait_for(guard, duration, [&] { return stopRequest || pauseRequest != pauseAtStart; });
}

void Thread::Procedure()
{
    threadId = Threads::CurrentThreadId();
    try
    {
        OnStart();
        if (repeat)
        {
            while (!stopRequest)
            {
                Threads::Guard guard(stepLock);
                // paused is stored on each pass, so IsPaused reports what the loop is doing rather
                // than only what was requested.
                paused = pauseRequest.load();
                if (paused)
                    // Between steps until the pause is lifted; the bound only keeps the
                    // loop honest should a request ever be missed.
                    WaitForRequest(std::chrono::milliseconds(100));
                else
                    Step();
            }
        }
        OnEnd();
    }
    catch (Debug::Exception* caught)
    {
        ReportError(new Debug::Exception(u"Fatal exception ended thread.", caught));
    }
    catch (...)
    {
        ReportError(new Debug::Exception(u"Unknown error ended thread."));
    }
    // running clears before ended is set, so once Stop returns true, IsRunning is false.
    running = false;
    {
        std::lock_guard<std::mutex> guard(signalLock);
        ended = true;
    }
    signal.notify_all();
}

void Thread::ReportError(Debug::Exception* wrapped)
{
    if (errorEvent)
    {
        errorEvent->Post(new Collections::KeyValues("Error", static_cast<void*>(wrapped)));
        return;
    }
    std::lock_guard<std::mutex> guard(signalLock);
    if (error)
        delete wrapped; // only the first is kept
    else
        error = wrapped;
}

} // namespace Korvane::Threading
