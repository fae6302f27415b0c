#pragma once
// A vertex buffer as a resource: its device object is made by the load step from the
// requested size and flags (which survive unloading) and released by the unload step.
// Static buffers sit in the managed pool and survive device resets; dynamic ones are
// default-pool objects that the graphical manager unloads and reloads around each reset.
//
// Code that fills a buffer from a loading thread brackets the work with the graphical
// manager's BeginDeviceUse / EndDeviceUse.

#include "platform/graphics/DeviceResource.h"

#include <cstdint>
#include <memory>

namespace Korvane::GPU
{
class VertexBuffer;
}

namespace Korvane::Graphical
{

class VertexBuffer : public DeviceResource
{
public:
    // `flags`: BufferFlags bits.
    VertexBuffer(std::uint32_t size, std::uint32_t flags);

    // `lockFlags`: LockFlags bits; offset and size 0 lock the whole buffer. Throws a
    // ResourceException "VertexBuffer lock failed." (also when there is no device object).
    void* Lock(std::uint32_t offset, std::uint32_t size, std::uint32_t lockFlags);
    void Unlock();

    GPU::VertexBuffer* GetDeviceObject() const { return deviceObject.get(); }
    std::uint32_t GetSize() const { return size; }
    std::uint32_t GetFlags() const { return flags; }

protected:
    ~VertexBuffer() override;

    std::int32_t LoadStep(Tasks::Task* task) override;
    std::int32_t UnloadStep(Tasks::Task* task) override;
    const char* TypeName() const override { return "VertexBuffer"; }

private:
    std::unique_ptr<GPU::VertexBuffer> deviceObject;
    std::uint32_t size = 0;
    std::uint32_t flags = 0;
    std::uint32_t requestedSize;
    std::uint32_t requestedFlags;
};

} // namespace Korvane::Graphical
