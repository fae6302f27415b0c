#pragma once
// Paces presented frames to the display's refresh period.
//
// Where the driver's swap control works, the swap itself waits for the display and the
// frames arrive one period apart: the pacer then asks for no wait. Where it does not
// (Xvfb, the offscreen EGL driver, drivers that accept a swap interval and ignore it),
// a frame that comes early is held until one period after the previous one, so a still
// menu costs one frame per refresh instead of hundreds. Frames that come within a
// quarter period of their tick are let through, which keeps the pacer from stacking a
// wait of its own on top of a working swap control's jitter; frames that come late
// start a new grid from their own time.

#include <chrono>

namespace Korvane::GPU
{

class FramePacer
{
public:
    using Clock = std::chrono::steady_clock;

    // A zero period turns pacing off.
    void SetPeriod(Clock::duration period);
    Clock::duration Period() const { return period; }

    // Forgets the previous frame (after a reset or a pause in presenting).
    void Restart() { started = false; }

    // Called when a frame has been handed to the display at `now`: the time until which
    // the presenting thread should wait (`now` itself when it should not).
    Clock::time_point AfterPresent(Clock::time_point now);

private:
    Clock::duration period{};
    Clock::time_point previous;
    bool started = false;
};

} // namespace Korvane::GPU
