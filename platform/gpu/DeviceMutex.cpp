#include "platform/gpu/DeviceMutex.h"

#include <SDL.h>

namespace Korvane::GPU
{

void DeviceMutex::Enter()
{
    mutex.lock();
    BeginHold();
}

bool DeviceMutex::TryEnter()
{
    if (!mutex.try_lock())
        return false;
    BeginHold();
    return true;
}

void DeviceMutex::BeginHold()
{
    if (depth++ == 0)
    {
        owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        holdStart = Clock::now();
    }
}

void DeviceMutex::Leave()
{
    if (--depth > 0)
    {
        mutex.unlock();
        return;
    }
    if (contextCurrent)
    {
        // Release explicitly: the next holder may be another thread, and EGL will not
        // make a surface current there while it is current here.
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), nullptr);
        contextCurrent = false;
    }
    bool wait = waitPending;
    Clock::time_point deadline = waitDeadline;
    waitPending = false;
    owner.store(std::thread::id(), std::memory_order_relaxed);
    heldTicks.fetch_add((Clock::now() - holdStart).count(), std::memory_order_relaxed);
    mutex.unlock();
    if (wait)
        std::this_thread::sleep_until(deadline);
}

bool DeviceMutex::IsHeldByThisThread() const
{
    // Only the holder writes `owner`, so a thread reads its own id there exactly while
    // it holds the mutex.
    return owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

int DeviceMutex::HoldDepth() const
{
    return IsHeldByThisThread() ? depth : 0;
}

bool DeviceMutex::MakeContextCurrent()
{
    if (contextCurrent)
        return true;
    if (!context)
        return false;
    if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), static_cast<SDL_GLContext>(context)) !=
        0)
        return false;
    contextCurrent = true;
    ++contextSwitches;
    return true;
}

void DeviceMutex::AttachContext(void* newWindow, void* newContext)
{
    if (contextCurrent && newContext != context)
    {
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), nullptr);
        contextCurrent = false;
    }
    window = newWindow;
    context = newContext;
}

void DeviceMutex::DeferWaitUntil(Clock::time_point deadline)
{
    if (!waitPending || deadline > waitDeadline)
        waitDeadline = deadline;
    waitPending = true;
}

} // namespace Korvane::GPU
