/*
 * Makes a texture's device object from a requested description when the resource loads, and
 * releases it on unload. SetDescription and CopyDescription only change the request. The load step
 * copies the request into the current description, checks it, and maps its pool, usage and format
 * onto the device's before creating the texture under the device lock. Lock checks the level and
 * rectangle against the texture's actual mip chain before calling the device. Unlock passes the
 * device's result on.
 */
#include "platform/graphics/TextureBuffer.h"

#include "core/strings/String.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"

namespace Korvane::Graphical
{

namespace
{

// Maps the engine's TextureFormat codes to device formats; any other code throws.
GPU::Format DeviceFormat(std::uint32_t format)
{
    switch (format)
    {
    case TextureFormat::L8:
        return GPU::Format::L8;
    case TextureFormat::R8G8B8:
        return GPU::Format::R8G8B8;
    case TextureFormat::A8R8G8B8:
        return GPU::Format::A8R8G8B8;
    }
    throw new Debug::Exception(u"Buffer has unknown format.");
}

} // namespace

TextureBuffer::TextureBuffer(std::uint8_t levels, std::uint32_t width, std::uint32_t height, std::uint32_t format,
                             std::uint32_t pool, std::uint32_t usage)
{
    // Only stores the request. The device object is made by the load step.
    TextureBuffer::SetDescription(levels, width, height, format, pool, usage);
}

TextureBuffer::~TextureBuffer() = default;

void TextureBuffer::CopyDescription(const TextureBuffer& other)
{
    // Copies only the request, not the current description or the device object; the other
    // texture's size takes effect at the next load.
    requested = other.requested;
}

void TextureBuffer::SetDescription(std::uint8_t levels, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t format, std::uint32_t pool, std::uint32_t usage)
{
    requested = TextureDescription{levels, width, height, format, pool, usage};
}

std::int32_t TextureBuffer::LoadStep(Tasks::Task*)
{
    // The current description is fixed at load time, so changing the request while the texture is
    // loaded does not change the existing object.
    description = requested;
    bool created = CreateUnderDeviceLock(u"Creating TextureBuffer failed.", [this](GraphicalManager& manager) {
        const TextureDescription& wanted = description;
        if ((wanted.usage & TextureUsage::Static) && (wanted.usage & TextureUsage::Dynamic))
            throw new Debug::Exception(u"Buffer cannot be both static and dynamic.");
        // Refuses a managed texture whose usage is exactly the Dynamic bit.
        if (wanted.pool == TexturePool::Managed && wanted.usage == TextureUsage::Dynamic)
            throw new Debug::Exception(u"Dynamic buffers cannot be placed in the dynamic pool.");
        GPU::Pool pool;
        if (wanted.pool == TexturePool::Default)
        {
            pool = GPU::Pool::Default;
            // Default-pool textures die on a device reset, so they join the reset list; this
            // happens before the create call.
            manager.RegisterResetResource(this);
        }
        else if (wanted.pool == TexturePool::Managed)
        {
            pool = GPU::Pool::Managed;
        }
        else
        {
            throw new Debug::Exception(u"Buffer pool is static nor dynamic.");
        }
        // The Static bit maps to no device usage; only the Dynamic and RenderTarget bits are
        // passed on.
        std::uint32_t usage = GPU::Usage::None;
        if (wanted.usage & TextureUsage::Dynamic)
            usage |= GPU::Usage::Dynamic;
        if (wanted.usage & TextureUsage::RenderTarget)
            usage |= GPU::Usage::RenderTarget;
        GPU::Format format = DeviceFormat(wanted.format);

        GPU::Device* device = manager.GetDevice();
        std::unique_ptr<GPU::Texture> object;
        GPU::Result result = device ? device->CreateTexture(wanted.width, wanted.height, wanted.levels, usage, format,
                                                            pool, object)
                                    : GPU::Result::InvalidCall;
        if (GPU::Failed(result))
            RaiseRefused(u"CreateTexture", result,
                         u"\n(" + Strings::FormatIntWide(wanted.width) + u"×" + Strings::FormatIntWide(wanted.height) +
                             u")");
        deviceObject = std::move(object);
    });
    return created ? 0 : 1;
}

std::int32_t TextureBuffer::UnloadStep(Tasks::Task*)
{
    if (deviceObject)
    {
        Unregister();
        deviceObject.reset();
    }
    return 0;
}

GPU::LockedRectangle TextureBuffer::Lock(std::uint32_t level, std::int32_t x, std::int32_t y, std::int32_t width,
                                         std::int32_t height)
{
    try
    {
        // With no device object the count is 0, so any level fails the check below, and the object
        // is never dereferenced when it is null.
        std::uint32_t levelCount = deviceObject ? deviceObject->LevelCount() : 0;
        // Levels count from 0: the level count itself is already beyond the chain.
        if (level >= levelCount)
            throw new Debug::Exception(u"Trying to lock level «" + Strings::FormatIntWide(level) +
                                       u"» of a TextureBuffer with «" + Strings::FormatIntWide(levelCount) +
                                       u"» levels.");
        // The rectangle is checked against the level it locks, so that a zero rectangle
        // covers a smaller mip level whole instead of reaching past it.
        std::int64_t levelWidth = deviceObject->Width(level);
        std::int64_t levelHeight = deviceObject->Height(level);
        // An all-zero rectangle means the whole level. For example, level 2 of a 256×128 texture
        // is 64×32, so a zero rectangle becomes 0, 0, 64, 32.
        if (x == 0 && y == 0 && width == 0 && height == 0)
        {
            width = std::int32_t(levelWidth);
            height = std::int32_t(levelHeight);
        }
        // The sums are taken in 64 bits so that a large x plus width cannot overflow. On a 64-wide
        // level, x = 60 with width 8 reaches 68 and is refused.
        if (x < 0 || y < 0 || width <= 0 || height <= 0 || std::int64_t(x) + width > levelWidth ||
            std::int64_t(y) + height > levelHeight)
            throw new Debug::Exception(u"Locking rectangle out of range.");
        // The device rectangle takes right and bottom edges, not sizes.
        GPU::Rectangle rectangle{x, y, x + width, y + height};
        GPU::LockedRectangle locked;
        GPU::Result result = deviceObject->LockRect(level, &locked, &rectangle, GPU::LockFlag::None);
        if (GPU::Failed(result))
            RaiseRefused(u"TextureBuffer lock", result);
        return locked;
    }
    catch (Debug::Exception* caught)
    {
        // Any Debug::Exception raised in the block is wrapped, so callers always see
        // "TextureBuffer::Lock failed." with the cause inside.
        throw new Debug::Exception(u"TextureBuffer::Lock failed.", caught);
    }
}

void TextureBuffer::Unlock(std::uint32_t level)
{
    // With no device object the failure path is taken, so unlocking an unloaded texture throws.
    GPU::Result result = deviceObject ? deviceObject->UnlockRect(level) : GPU::Result::InvalidCall;
    if (GPU::Failed(result))
        RaiseRefused(u"TextureBuffer lock", result);
}

} // namespace Korvane::Graphical
