#pragma once
// The system mouse as a buffered device: each movement of an axis and each button
// change becomes one (offset, data) item, kept in a ring of the device's buffer size
// until the engine reads it with GetDeviceData. Offsets 0, 4 and 8 are the x, y and
// wheel axes (data: the signed change; the wheel moves 120 per notch), 12 to 19 the
// eight buttons (bit 7 of the data set while the button is down).
//
// Items come from SDL's motion, wheel and button events, taken on the main thread while
// it pumps the window system's events (an SDL event watch), and only while one of the
// program's windows has the input focus; a worker reads them. When the program loses
// the focus the device loses its input: it is no longer acquired, its items are
// dropped, and the next read reports InputLost until it is acquired again. A full
// buffer keeps its older items and drops the new ones; the next read reports
// BufferOverflow.

#include "platform/input/direct/Device.h"

#include <condition_variable>
#include <vector>

namespace Korvane::Input::Direct
{

struct DeviceObjectData
{
    std::uint32_t offset = 0;
    std::uint32_t data = 0;
    std::uint32_t timeStamp = 0; // engine milliseconds when the input happened
    std::uint32_t sequence = 0;  // grows by one per item
};

namespace MouseOffset
{
inline constexpr std::uint32_t X = 0;
inline constexpr std::uint32_t Y = 4;
inline constexpr std::uint32_t Wheel = 8;
inline constexpr std::uint32_t Button0 = 12; // Button0 + n for button n, 0-7
inline constexpr std::uint32_t ButtonCount = 8;
} // namespace MouseOffset

inline constexpr std::uint32_t ButtonDown = 0x80;
inline constexpr std::int32_t WheelDelta = 120;

class Mouse final : public Device
{
public:
    Mouse();
    ~Mouse() override;

    // Moves up to `count` items, oldest first, into `items` and sets `count` to the
    // number moved. NotBuffered without a buffer size, InputLost once after a loss,
    // NotAcquired while not acquired; BufferOverflow (a success) when items were lost
    // since the last read.
    Result GetDeviceData(DeviceObjectData* items, std::uint32_t& count);

    // An item of input happened (the event watch calls this; ignored unless acquired).
    void Add(std::uint32_t offset, std::uint32_t data);
    // The program lost the input focus.
    void LoseInput();

    // Blocks until items are buffered, Wake() is called or the time has passed. True
    // when items are buffered.
    bool WaitForData(std::uint32_t timeoutMilliseconds);
    // Ends a WaitForData in progress (or the next one) at once.
    void Wake();

private:
    void ResizeBuffer(std::uint32_t items) override;
    void DropBuffered() override;

    std::condition_variable dataArrived;
    std::vector<DeviceObjectData> ring;
    std::size_t head = 0;
    std::size_t buffered = 0;
    bool overflowed = false;
    bool woken = false;
    std::uint32_t sequence = 0;
};

} // namespace Korvane::Input::Direct
