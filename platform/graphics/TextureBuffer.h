#pragma once
// A texture as a resource. The requested description (levels, size, format, pool, usage)
// survives unloading; each load step copies it into the current description and makes
// the device texture from it. Default-pool textures (pool 1) die with every device reset
// and are rebuilt around it; managed ones (pool 2) survive it.
//
// Code that fills a texture from a loading thread brackets the work with the graphical
// manager's BeginDeviceUse / EndDeviceUse.

#include "platform/graphics/DeviceResource.h"
#include "platform/gpu/Types.h"

#include <cstdint>
#include <memory>

namespace Korvane::GPU
{
class Texture;
}

namespace Korvane::Graphical
{

namespace TextureFormat
{
constexpr std::uint32_t L8 = 1;       // 8-bit luminance
constexpr std::uint32_t R8G8B8 = 2;   // 24-bit RGB
constexpr std::uint32_t A8R8G8B8 = 3; // 32-bit ARGB
} // namespace TextureFormat

namespace TexturePool
{
constexpr std::uint32_t Default = 1; // dies with every reset: the texture joins the reset list
constexpr std::uint32_t Managed = 2;
} // namespace TexturePool

namespace TextureUsage
{
constexpr std::uint32_t Static = 1;
constexpr std::uint32_t Dynamic = 2;
constexpr std::uint32_t RenderTarget = 8;
} // namespace TextureUsage

struct TextureDescription
{
    std::uint8_t levels = 1; // 0: the whole chain down to 1 × 1
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t format = TextureFormat::A8R8G8B8;
    std::uint32_t pool = TexturePool::Managed;
    std::uint32_t usage = TextureUsage::Static;
};

class TextureBuffer : public DeviceResource
{
public:
    TextureBuffer(std::uint8_t levels, std::uint32_t width, std::uint32_t height, std::uint32_t format,
                  std::uint32_t pool, std::uint32_t usage);

    // Takes the other texture's requested description.
    virtual void CopyDescription(const TextureBuffer& other);
    // Sets the requested description (used by the next load).
    virtual void SetDescription(std::uint8_t levels, std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                std::uint32_t pool, std::uint32_t usage);

    // Locks a rectangle of a level; all zeros lock the whole level. Throws
    // "TextureBuffer::Lock failed." around the cause.
    GPU::LockedRectangle Lock(std::uint32_t level, std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height);
    void Unlock(std::uint32_t level);

    GPU::Texture* GetDeviceObject() const { return deviceObject.get(); }
    const TextureDescription& GetDescription() const { return description; }
    const TextureDescription& GetRequestedDescription() const { return requested; }

protected:
    ~TextureBuffer() override;

    std::int32_t LoadStep(Tasks::Task* task) override;
    std::int32_t UnloadStep(Tasks::Task* task) override;
    const char* TypeName() const override { return "TextureBuffer"; }

private:
    std::unique_ptr<GPU::Texture> deviceObject;
    TextureDescription description;
    TextureDescription requested;
};

} // namespace Korvane::Graphical
