#pragma once
// A test hook: while an InjectedFailure exists, the named call of the named device
// fails with the given result (at most `times` times, or every time when negative).
// The devices of this back end do not fail on their own where the original platform
// could (another program taking the mouse, a missing device), so the engine's handling
// of those failures could not run in tests otherwise.

#include "platform/input/direct/Result.h"

#include <atomic>
#include <optional>

namespace Korvane::Input::Direct
{

enum class DeviceKind
{
    Mouse,
    Keyboard,
};

enum class Call
{
    Create, // DirectInput::Create; the device kind does not matter
    CreateDevice,
    SetDataFormat,
    SetBufferSize,
    Acquire,
    GetDeviceData,
};

class InjectedFailure
{
public:
    InjectedFailure(Call call, DeviceKind device, Result result, int times = -1);
    ~InjectedFailure();
    InjectedFailure(const InjectedFailure&) = delete;
    InjectedFailure& operator=(const InjectedFailure&) = delete;

    // How many calls it has failed so far.
    int Fired() const { return fired.load(); }

    // The devices ask before each call: the result to fail it with, if any.
    static std::optional<Result> Check(Call call, DeviceKind device);

private:
    const Call call;
    const DeviceKind device;
    const Result result;
    int remaining;
    std::atomic<int> fired{0};
};

} // namespace Korvane::Input::Direct
