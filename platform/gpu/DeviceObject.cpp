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

bool DeviceObject::EnterDevice(std::unique_lock<DeviceMutex>& hold) const
{
    hold = std::unique_lock<DeviceMutex>(link->mutex);
    return link->device != nullptr && link->mutex.MakeContextCurrent();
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
    if (link->mutex.MakeContextCurrent())
        DeleteDeviceObjects();
}

} // namespace Korvane::GPU
