/*
 * Makes the index buffer's device object when the resource loads and drops it when it unloads. The
 * load step copies the requested count, width and flags into the current values and creates the
 * object through CreateUnderDeviceLock. Lock and Unlock work only while that object exists.
 */
#include "platform/graphics/IndexBuffer.h"

#include "core/resources/ResourceException.h"
#include "platform/graphics/BufferFlags.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/IndexBuffer.h"

namespace Korvane::Graphical
{

IndexBuffer::IndexBuffer(std::uint32_t count, std::uint32_t width)
    : requestedCount(count), requestedWidth(width), requestedFlags(BufferFlags::Static)
{
}

IndexBuffer::~IndexBuffer() = default;

// Copying the requested values first means a reload rebuilds the same buffer. A false result from
// CreateUnderDeviceLock gives 1, which means no object was made on this pass; 0 means it was made.
std::int32_t IndexBuffer::LoadStep(Tasks::Task*)
{
    count = requestedCount;
    width = requestedWidth;
    flags = requestedFlags;
    bool created = CreateUnderDeviceLock(u"Creating IndexBuffer failed.", [this](GraphicalManager& manager) {
        BufferPlacement placement = PlaceBuffer(flags);
        // Objects that die with the device go on the reset list, so ApplySettings can unload them
        // before a reset and load them again after it.
        if (placement.diesOnReset)
            manager.RegisterResetResource(this);
        GPU::Format format;
        if (width == 16)
            format = GPU::Format::Index16;
        else if (width == 32)
            format = GPU::Format::Index32;
        else
            throw new Debug::Exception(u"Unsupported IndexBuffer length! (Must be either 16 or 32)");
        GPU::Device* device = manager.GetDevice();
        std::unique_ptr<GPU::IndexBuffer> object;
        GPU::Result result =
            device ? device->CreateIndexBuffer(width / 8 * count, placement.usage, format, placement.pool, object)
                   : GPU::Result::InvalidCall;
        if (GPU::Failed(result))
            RaiseRefused(u"CreateIndexBuffer", result);
        deviceObject = std::move(object);
    });
    return created ? 0 : 1;
}

std::int32_t IndexBuffer::UnloadStep(Tasks::Task*)
{
    if (deviceObject)
    {
        // Leaves the manager's lists only when an object exists, so unloading twice does nothing
        // the second time.
        Unregister();
        deviceObject.reset();
    }
    return 0;
}

void* IndexBuffer::Lock(std::uint32_t size)
{
    void* data = nullptr;
    // With no device object this takes the failure path, and the exception is thrown instead of
    // returning null.
    GPU::Result result = deviceObject ? deviceObject->Lock(0, size, &data, GPU::LockFlag::None) : GPU::Result::InvalidCall;
    if (GPU::Failed(result))
        throw new Resources::ResourceException(this, u"IndexBuffer lock failed.", GraphicalManager::DescribeError(result));
    return data;
}

void IndexBuffer::Unlock()
{
    // Without a device object this does nothing, so an Unlock after a failed Lock is harmless.
    if (deviceObject)
        deviceObject->Unlock();
}

} // namespace Korvane::Graphical
