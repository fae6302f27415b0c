/*
 * Carries out the lifetime steps shared by device-created objects: registering with the device,
 * making its context current for GL work, and a one-time teardown. The teardown takes the device
 * mutex, unregisters the object, and frees its GL objects only while the device still exists.
 */
#include "platform/gpu/DeviceObject.h"

#include "platform/gpu/Device.h"

namespace Korvane::GPU
{

DeviceObject::DeviceObject(std::shared_ptr<DeviceLink> deviceLink, Pool objectPool,
                           std::uint32_t objectUsage)
    : link(std::move(deviceLink)), pool(objectPool), usage(objectUsage)
{
}

DeviceObject::~DeviceObject() = default;

void DeviceObject::Register()
{
    link->device->RegisterObject(this);
    registered = true;
}

Result DeviceObject::UseContext() const
{
    if (!link->device)
        return Result::InvalidCall;
    return link->mutex.MakeContextCurrent() ? Result::Ok : Result::DriverInternalError;
}

void DeviceObject::Destroy()
{
    if (destroyed)
        return;
    destroyed = true;
    std::lock_guard<DeviceMutex> hold(link->mutex);
    if (!link->device)
        return; // the device freed our GL objects when it went
    if (registered)
        link->device->UnregisterObject(this);
    // If the context cannot be made current, DeleteDeviceObjects is skipped rather than run
    // against whatever context is current.
    if (link->mutex.MakeContextCurrent())
        DeleteDeviceObjects();
}

} // namespace Korvane::GPU
