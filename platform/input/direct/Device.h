#pragma once
// An input device as the engine's input manager sets it up: a data format, a buffer
// size (the number of items the device keeps between reads) and the acquired state.
// The keyboard is a plain Device: it is created and acquired, and key input comes from
// window messages instead. The mouse (Mouse.h) adds the buffered data.
//
// No cooperative level exists here, as none is ever set: acquiring always succeeds
// once a data format is set.

#include "platform/input/direct/InjectedFailure.h"
#include "platform/input/direct/Result.h"

#include <cstdint>
#include <mutex>

namespace Korvane::Input::Direct
{

enum class DataFormat
{
    Mouse2,   // relative x, y and wheel axes and eight buttons
    Keyboard, // 256 keys
};

class Device
{
public:
    explicit Device(DeviceKind kind) : kind(kind) {}
    virtual ~Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    DeviceKind Kind() const { return kind; }

    // The format must suit the device (Mouse2 for a mouse); not while acquired.
    Result SetDataFormat(DataFormat format);
    // The buffer-size property of the whole device, in items; not while acquired.
    Result SetBufferSize(std::uint32_t items);
    // Needs a data format. NoEffect when already acquired.
    Result Acquire();
    // NoEffect when not acquired. Buffered items are dropped.
    Result Unacquire();
    bool IsAcquired() const;

protected:
    // Lock held: the buffer size changed, or the buffered items are to be dropped.
    virtual void ResizeBuffer(std::uint32_t) {}
    virtual void DropBuffered() {}

    mutable std::mutex lock;
    bool acquired = false;
    bool hasFormat = false;
    std::uint32_t bufferSize = 0;
    bool inputLost = false; // the next read reports the loss

private:
    const DeviceKind kind;
};

} // namespace Korvane::Input::Direct
