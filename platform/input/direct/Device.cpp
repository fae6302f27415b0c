/*
 * Tracks a device's format, buffer size and acquired state under one mutex. SetDataFormat,
 * SetBufferSize and Acquire first let InjectedFailure::Check fail the call for this device's kind,
 * before the lock is taken; Unacquire and IsAcquired skip that check.
 */
#include "platform/input/direct/Device.h"

namespace Korvane::Input::Direct
{

Result Device::SetDataFormat(DataFormat format)
{
    if (auto failure = InjectedFailure::Check(Call::SetDataFormat, kind))
        return *failure;
    std::lock_guard<std::mutex> guard(lock);
    if (acquired)
        return Result::Acquired;
    // Mouse2 must go with a mouse and any other format with a non-mouse; for example, Keyboard on
    // a mouse gives InvalidParam.
    if ((format == DataFormat::Mouse2) != (kind == DeviceKind::Mouse))
        return Result::InvalidParam;
    hasFormat = true;
    return Result::Ok;
}

Result Device::SetBufferSize(std::uint32_t items)
{
    if (auto failure = InjectedFailure::Check(Call::SetBufferSize, kind))
        return *failure;
    std::lock_guard<std::mutex> guard(lock);
    if (acquired)
        return Result::Acquired;
    bufferSize = items;
    ResizeBuffer(items);
    return Result::Ok;
}

Result Device::Acquire()
{
    if (auto failure = InjectedFailure::Check(Call::Acquire, kind))
        return *failure;
    std::lock_guard<std::mutex> guard(lock);
    if (!hasFormat)
        return Result::InvalidParam;
    if (acquired)
        return NoEffect;
    acquired = true;
    // A fresh acquire clears a pending loss, so the next read does not report it.
    inputLost = false;
    return Result::Ok;
}

Result Device::Unacquire()
{
    std::lock_guard<std::mutex> guard(lock);
    if (!acquired)
        return NoEffect;
    acquired = false;
    DropBuffered();
    return Result::Ok;
}

bool Device::IsAcquired() const
{
    std::lock_guard<std::mutex> guard(lock);
    return acquired;
}

} // namespace Korvane::Input::Direct
