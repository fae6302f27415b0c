/*
 * Turns SDL mouse events into buffered items. An event watch feeds Add, which appends to a
 * fixed-size ring under the device lock and wakes WaitForData; GetDeviceData drains the ring
 * oldest first. Focus loss goes through LoseInput, which unacquires the device and empties the
 * ring. head indexes the oldest item and buffered counts items; positions wrap modulo the ring
 * size.
 */
#include "platform/input/direct/Mouse.h"

#include "platform/os/Time.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>

namespace Korvane::Input::Direct
{

namespace
{
// The device's button index of an SDL button: left, right, middle, then the extra
// buttons in order; -1 beyond the eighth.
int ButtonIndex(std::uint8_t sdlButton)
{
    switch (sdlButton)
    {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        // SDL numbers left 1, middle 2, right 3 and X1 4; buttons 4 to 8 become indexes 3 to 7, so
        // X1 gives 3, while 0 or 9 and above give -1.
        return sdlButton >= SDL_BUTTON_X1 && sdlButton <= 8 ? sdlButton - 1 : -1;
    }
}

std::uint32_t AsData(std::int32_t change)
{
    return std::uint32_t(change);
}

// Runs where SDL queues an event: on the main thread for the window system's events
// (SDL_PumpEvents), on any thread for events pushed by the program, which it ignores.
int WatchEvent(void* userData, SDL_Event* event)
{
    Mouse& mouse = *static_cast<Mouse*>(userData);
    switch (event->type)
    {
    case SDL_MOUSEMOTION:
        // Touch-synthesised events, and input arriving while none of the program's windows has
        // keyboard focus, are dropped; each moving axis becomes its own item.
        if (event->motion.which == SDL_TOUCH_MOUSEID || !SDL_GetKeyboardFocus())
            break;
        if (event->motion.xrel != 0)
            mouse.Add(MouseOffset::X, AsData(event->motion.xrel));
        if (event->motion.yrel != 0)
            mouse.Add(MouseOffset::Y, AsData(event->motion.yrel));
        break;
    case SDL_MOUSEWHEEL:
    {
        if (event->wheel.which == SDL_TOUCH_MOUSEID || !SDL_GetKeyboardFocus())
            break;
        // Flipped wheel events are negated so their sign matches unflipped ones; for example y = 2
        // gives 2 * 120 = 240.
        std::int32_t steps =
            event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
        if (steps != 0)
            mouse.Add(MouseOffset::Wheel, AsData(steps * WheelDelta));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        if (event->button.which == SDL_TOUCH_MOUSEID || !SDL_GetKeyboardFocus())
            break;
        int index = ButtonIndex(event->button.button);
        // A right button press, for example, gives offset 13 with data 0x80, and its release gives
        // data 0.
        if (index >= 0)
            mouse.Add(MouseOffset::Button0 + std::uint32_t(index),
                      event->type == SDL_MOUSEBUTTONDOWN ? ButtonDown : 0);
        break;
    }
    case SDL_WINDOWEVENT:
        if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            mouse.LoseInput();
        break;
    default:
        break;
    }
    return 0;
}
} // namespace

Mouse::Mouse() : Device(DeviceKind::Mouse)
{
    // The watch holds this pointer, so the Mouse must stay at one address until it is destroyed.
    SDL_AddEventWatch(WatchEvent, this);
}

Mouse::~Mouse()
{
    // SDL calls watches under its own lock, so none is running once this returns.
    SDL_DelEventWatch(WatchEvent, this);
}

Result Mouse::GetDeviceData(DeviceObjectData* items, std::uint32_t& count)
{
    if (auto failure = InjectedFailure::Check(Call::GetDeviceData, DeviceKind::Mouse))
    {
        count = 0;
        return *failure;
    }
    std::lock_guard<std::mutex> guard(lock);
    // count is zeroed before any early return, so a failed read reports nothing moved.
    std::uint32_t room = count;
    count = 0;
    if (bufferSize == 0)
        return Result::NotBuffered;
    if (!acquired)
    {
        if (inputLost)
        {
            inputLost = false;
            return Result::InputLost;
        }
        return Result::NotAcquired;
    }
    // Example: with a ring of 4, head 3, 2 buffered and room 8, slots 3 and 0 are copied and head
    // becomes 1.
    std::size_t moved = std::min<std::size_t>(room, buffered);
    for (std::size_t index = 0; index < moved; ++index)
        items[index] = ring[(head + index) % ring.size()];
    // Guarded so an empty ring is never used as a divisor.
    if (moved > 0)
        head = (head + moved) % ring.size();
    buffered -= moved;
    count = std::uint32_t(moved);
    // The overflow flag is reported and cleared together with this read's data.
    Result result = overflowed ? Result::BufferOverflow : Result::Ok;
    overflowed = false;
    return result;
}

void Mouse::Add(std::uint32_t offset, std::uint32_t data)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!acquired || ring.empty())
            return;
        if (buffered == ring.size())
        {
            overflowed = true;
            return;
        }
        DeviceObjectData& item = ring[(head + buffered) % ring.size()];
        item.offset = offset;
        item.data = data;
        item.timeStamp = OS::TimeGetTime();
        // The pre-increment makes the first item's sequence 1; DropBuffered leaves the counter
        // alone, so numbers keep rising across losses.
        item.sequence = ++sequence;
        ++buffered;
    }
    // Notified after the lock is released, so a woken waiter can take the lock at once.
    dataArrived.notify_all();
}

void Mouse::LoseInput()
{
    std::lock_guard<std::mutex> guard(lock);
    if (!acquired)
        return;
    acquired = false;
    inputLost = true;
    DropBuffered();
}

bool Mouse::WaitForData(std::uint32_t timeoutMilliseconds)
{
    std::unique_lock<std::mutex> guard(lock);
    dataArrived.wait_for(guard, std::chrono::milliseconds(timeoutMilliseconds),
                         [this] { return buffered > 0 || woken; });
    // Cleared so that one Wake ends one wait; a Wake with no data returns false.
    woken = false;
    return buffered > 0;
}

void Mouse::Wake()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        woken = true;
    }
    dataArrived.notify_all();
}

void Mouse::ResizeBuffer(std::uint32_t items)
{
    ring.assign(items, DeviceObjectData{});
    head = 0;
    buffered = 0;
    overflowed = false;
}

void Mouse::DropBuffered()
{
    head = 0;
    buffered = 0;
    overflowed = false;
}

} // namespace Korvane::Input::Direct
