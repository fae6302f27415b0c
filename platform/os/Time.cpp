/*
 * Exposes the engine clock as TimeGetTime, and makes Sleep(0) a yield and any other value a
 * millisecond sleep.
 */
#include "platform/os/Time.h"

#include "core/Clock.h"

#include <chrono>
#include <thread>

namespace Korvane::OS
{

std::uint32_t TimeGetTime()
{
    return Core::MillisecondsSinceStart();
}

void Sleep(std::uint32_t milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace Korvane::OS
