/*
 * An index buffer whose format sets the index width. Only Device constructs it, passing length,
 * usage and pool through to BufferObject.
 */
#pragma once
// An index buffer of 16-bit or 32-bit indices.

#include "platform/gpu/BufferObject.h"

namespace Korvane::GPU
{

class IndexBuffer : public BufferObject
{
public:
    ~IndexBuffer() override = default;

    Format GetFormat() const { return format; }
    // Any format other than Index32 gives 2 bytes.
    std::uint32_t IndexSize() const { return format == Format::Index32 ? 4 : 2; }

private:
    friend class Device;
    IndexBuffer(std::shared_ptr<DeviceLink> link, std::uint32_t length, std::uint32_t usage,
                Format indexFormat, Pool pool)
        : BufferObject(std::move(link), length, usage, pool), format(indexFormat)
    {
    }

    Format format;
};

} // namespace Korvane::GPU
