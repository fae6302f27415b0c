/*
 * Turns each presented frame's time into a wait deadline on a grid one period apart. SetPeriod
 * restarts the grid.
 */
#include "platform/gpu/FramePacer.h"

namespace Korvane::GPU
{

void FramePacer::SetPeriod(Clock::duration newPeriod)
{
    period = newPeriod;
    started = false;
}

FramePacer::Clock::time_point FramePacer::AfterPresent(Clock::time_point now)
{
    if (period <= Clock::duration::zero())
        return now;
    if (!started)
    {
        started = true;
        previous = now;
        return now;
    }
    Clock::time_point tick = previous + period;
    if (now >= tick)
    {
        previous = now;
        return now;
    }
    previous = tick;
    // With a 16 ms period, a frame at 13 ms passes at once, and one at 8 ms waits until 16.
    if (now >= tick - period / 4)
        return now;
    return tick;
}

} // namespace Korvane::GPU
