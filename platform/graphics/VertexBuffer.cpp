/*
 * Implements the vertex buffer resource. The load step copies the requested size and flags into
 * the current ones and, under CreateUnderDeviceLock, asks the device for a buffer placed as
 * PlaceBuffer says. The unload step unregisters that buffer and drops it. Lock and Unlock go
 * straight to the device object.
 */
#include "platform/graphics/VertexBuffer.h"

#include "core/resources/ResourceException.h"
#include "platform/graphics/BufferFlags.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/VertexBuffer.h"

namespace Korvane::Graphical
{

VertexBuffer::VertexBuffer(std::uint32_t size, std::uint32_t flags)
    : requestedSize(size), requestedFlags(flags)
{
}

VertexBuffer::~VertexBuffer() = default;

std::int32_t VertexBuffer::LoadStep(Tasks::Task*)
{
    // The current size and flags describe the live object, while the requested pair stays
    // untouched, so a reload after unloading makes the same buffer.
    size = requestedSize;
    flags = requestedFlags;
    bool created = CreateUnderDeviceLock(u"Creating VertexBuffer failed.", [this](GraphicalManager& manager) {
        BufferPlacement placement = PlaceBuffer(flags);
        // A buffer whose placement dies on reset joins the manager's reset list, which is how it
        // gets unloaded and reloaded around a reset.
        if (placement.diesOnReset)
            manager.RegisterResetResource(this);
        GPU::Device* device = manager.GetDevice();
        std::unique_ptr<GPU::VertexBuffer> object;
        // Without a device the call counts as InvalidCall, so it fails through RaiseRefused just
        // like a device refusal.
        GPU::Result result = device ? device->CreateVertexBuffer(size, placement.usage, placement.pool, object)
                                    : GPU::Result::InvalidCall;
        if (GPU::Failed(result))
            RaiseRefused(u"CreateVertexBuffer", result);
        deviceObject = std::move(object);
    });
    return created ? 0 : 1;
}

std::int32_t VertexBuffer::UnloadStep(Tasks::Task*)
{
    if (deviceObject)
    {
        // Unregister runs only when there was a device object, so a second unload does nothing.
        Unregister();
        deviceObject.reset();
    }
    return 0;
}

void* VertexBuffer::Lock(std::uint32_t offset, std::uint32_t lockSize, std::uint32_t lockFlags)
{
    std::uint32_t deviceFlags = GPU::LockFlag::None;
    // ReadOnly is asked for only when Read is set without Write; Read together with Write locks
    // for writing.
    if ((lockFlags & LockFlags::Read) && !(lockFlags & LockFlags::Write))
        deviceFlags |= GPU::LockFlag::ReadOnly;
    if (lockFlags & LockFlags::Discard)
        deviceFlags |= GPU::LockFlag::Discard;
    if (lockFlags & LockFlags::NoOverwrite)
        deviceFlags |= GPU::LockFlag::NoOverwrite;
    void* data = nullptr;
    GPU::Result result =
        deviceObject ? deviceObject->Lock(offset, lockSize, &data, deviceFlags) : GPU::Result::InvalidCall;
    if (GPU::Failed(result))
        throw new Resources::ResourceException(this, u"VertexBuffer lock failed.", GraphicalManager::DescribeError(result));
    return data;
}

void VertexBuffer::Unlock()
{
    if (deviceObject)
        deviceObject->Unlock();
}

} // namespace Korvane::Graphical
