#pragma once
// Base of everything a device creates (vertex, index and texture buffers, vertex
// declarations).
//
// An object keeps a shared link to its device: the device mutex lives in the link, so
// an object that outlives its device can still take the mutex, find the device gone and
// refuse its calls instead of touching a destroyed context. Every object registers with
// its device so that Reset can refuse to run while default-pool objects are alive (they
// die with every reset, as on the original platform) and so that the device can tell how
// many objects still refer to it.
//
// Every object keeps what it holds in CPU memory as well, so that the device can rebuild
// it in a new context after a loss. Objects are owned by their creators through
// std::unique_ptr; destroying one takes the device mutex and frees its GL objects.

#include "platform/gpu/DeviceMutex.h"
#include "platform/gpu/Result.h"
#include "platform/gpu/Types.h"

#include <memory>

namespace Korvane::GPU
{

class Device;

// What a device and its objects share.
struct DeviceLink
{
    DeviceMutex mutex;
    Device* device = nullptr; // null once the device is destroyed; guarded by `mutex`
};

class DeviceObject
{
public:
    virtual ~DeviceObject();

    DeviceObject(const DeviceObject&) = delete;
    DeviceObject& operator=(const DeviceObject&) = delete;

    Pool GetPool() const { return pool; }
    std::uint32_t GetUsage() const { return usage; }

protected:
    DeviceObject(std::shared_ptr<DeviceLink> link, Pool pool, std::uint32_t usage);

    // Registers with the device; called by the creating device under its mutex once the
    // object is complete.
    void Register();

    // Creates the object's GL objects from its CPU copy, and frees them. Called under the
    // device mutex with the context current: creation by the device when it makes the
    // object and again when it re-creates its context; deletion by the destructor of the
    // concrete object, and by the device before its context goes.
    virtual Result CreateDeviceObjects() = 0;
    virtual void DeleteDeviceObjects() = 0;

    // Makes the context current for GL work, under the device mutex: InvalidCall when the
    // device is gone, DriverInternalError when its context cannot be made current.
    Result UseContext() const;

    // For the destructor of each concrete class: unregisters and frees the GL objects
    // while the concrete object is still whole.
    void Destroy();

    const std::shared_ptr<DeviceLink>& Link() const { return link; }

private:
    friend class Device;

    std::shared_ptr<DeviceLink> link;
    Pool pool;
    std::uint32_t usage;
    bool registered = false;
    bool destroyed = false;
};

} // namespace Korvane::GPU
