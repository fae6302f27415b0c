#pragma once
// A vertex buffer: bytes that vertex declarations describe, bound as a stream source.

#include "platform/gpu/BufferObject.h"

namespace Korvane::GPU
{

class VertexBuffer : public BufferObject
{
public:
    ~VertexBuffer() override = default;

private:
    friend class Device;
    VertexBuffer(std::shared_ptr<DeviceLink> link, std::uint32_t length, std::uint32_t usage,
                 Pool pool)
        : BufferObject(std::move(link), length, usage, pool)
    {
    }
};

} // namespace Korvane::GPU
