#pragma once
// What vertex and index buffers share: a GL buffer object and its CPU copy.
//
// Lock hands out a pointer into the copy and needs no GL work; the Unlock that ends the
// last lock uploads the written range. A discarding lock lets the driver drop the old
// storage instead of waiting for draws that still read it; a no-overwrite lock promises
// that the range is not in use, so the upload does not synchronise at all.

#include "platform/gpu/BufferStorage.h"
#include "platform/gpu/DeviceObject.h"

namespace Korvane::GPU
{

class BufferObject : public DeviceObject
{
public:
    ~BufferObject() override;

    // Offset and size 0 lock the whole buffer. Flags: LockFlag bits.
    Result Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
    Result Unlock();

    std::uint32_t Length() const { return storage.Length(); }
    // The CPU copy (what the buffer holds once every lock has ended).
    const std::uint8_t* Contents() const { return storage.Data(); }

    // The GL buffer name, for the device.
    std::uint32_t Name() const { return name; }

protected:
    BufferObject(std::shared_ptr<DeviceLink> link, std::uint32_t length, std::uint32_t usage,
                 Pool pool);

    // Creates the GL buffer from the copy; under the device mutex with the context current.
    Result CreateDeviceObjects() override;
    void DeleteDeviceObjects() override;

private:
    BufferStorage storage;
    std::uint32_t name = 0;
};

} // namespace Korvane::GPU
