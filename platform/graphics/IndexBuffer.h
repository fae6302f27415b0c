#pragma once
// An index buffer as a resource: `count` indices of 16 or 32 bits in the managed pool,
// made by the load step from the requested count and width (which survive unloading).

#include "platform/graphics/DeviceResource.h"

#include <cstdint>
#include <memory>

namespace Korvane::GPU
{
class IndexBuffer;
}

namespace Korvane::Graphical
{

class IndexBuffer : public DeviceResource
{
public:
    // `width`: bits per index, 16 or 32 (checked when the buffer is made).
    IndexBuffer(std::uint32_t count, std::uint32_t width);

    // Locks `size` bytes from the start (0: all). Throws a ResourceException "IndexBuffer
    // lock failed." (also when there is no device object).
    void* Lock(std::uint32_t size);
    void Unlock();

    GPU::IndexBuffer* GetDeviceObject() const { return deviceObject.get(); }
    std::uint32_t GetCount() const { return count; }
    std::uint32_t GetWidth() const { return width; }
    std::uint32_t GetFlags() const { return flags; }

protected:
    ~IndexBuffer() override;

    std::int32_t LoadStep(Tasks::Task* task) override;
    std::int32_t UnloadStep(Tasks::Task* task) override;
    const char* TypeName() const override { return "IndexBuffer"; }

private:
    std::unique_ptr<GPU::IndexBuffer> deviceObject;
    std::uint32_t count = 0;
    std::uint32_t width = 0;
    std::uint32_t flags = 0;
    std::uint32_t requestedCount;
    std::uint32_t requestedWidth;
    std::uint32_t requestedFlags;
};

} // namespace Korvane::Graphical
