#pragma once
// A texture read from an image file (JPEG, PNG, Targa, TIFF), shrunk by the manager's
// size bias and the texture's own bonus (never below the minimum size), with its mip
// chain made on the CPU by 2 × 2 averaging. An optional side file FILE + ".info" holds
// "Scaling" "SizeBonus" and "MipMaps" (maximum mip levels, −1 unlimited).
//
// Load steps: decode and plan, request the texture buffer, then (once it exists) upload
// every level under a device use and free the bitmap.

#include "toolbox/entities/base/resources/IResource.h"
#include "toolbox/entities/base/resources/PartBuffer.h"

#include "platform/graphics/TextureBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Korvane::Collections
{
class Bitmap;
}

namespace Toolbox::Entities::Base
{

class Texture : public IResource
{
public:
    using Buffer = PartBuffer<Korvane::Graphical::TextureBuffer>;

    Texture(ResourceMan* owner, std::u16string path);

    // Sets the texture buffer on the texture stage (nothing when it does not exist).
    virtual void Bind(std::uint32_t stage);

    bool IsLoaded() override;
    bool IsUnloaded() override;
    bool HasFailed() override;
    Korvane::Debug::Exception* GetError() override;

    // Null until the first load step has made it.
    Korvane::Graphical::TextureBuffer* GetBuffer() const { return buffer.load(); }
    std::int32_t GetSizeBonus() const { return sizeBonus; }
    std::int32_t GetMaximumMipLevels() const { return maximumMipLevels; }

protected:
    ~Texture() override;

    std::int32_t LoadStep(Korvane::Tasks::Task* task) override;
    std::int32_t UnloadStep(Korvane::Tasks::Task* task) override;
    const char* TypeName() const override { return "Texture"; }

private:
    void ReadSettings();
    // Fills every level; false when the buffer has lost its device object meanwhile.
    bool Upload(Buffer& texture);
    void FreeBuffer();

    std::unique_ptr<Korvane::Collections::Bitmap> bitmap; // until uploaded
    // Read by the frame while load and unload steps set it.
    std::atomic<Buffer*> buffer{nullptr};
    std::int32_t sizeBonus = 0;
    std::int32_t maximumMipLevels = -1;
    std::uint32_t skippedHalvings = 0;
    std::uint32_t levelCount = 0;
};

} // namespace Toolbox::Entities::Base
