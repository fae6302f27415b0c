#pragma once
// A material: the ".nfmat" file of its path merged with its imports, giving the albedo
// texture and the transparency (with the blend of its mode). The material holds one
// reference to its texture, requested with the material's own foreground flag; it is
// loaded when its texture is, and failed when the texture failed. Until the texture is
// loaded (say, while textures reload after a quality change) Bind shows the manager's
// default texture.

#include "toolbox/entities/base/resources/IResource.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Korvane::IO
{
class XmlNode;
}

namespace Korvane::Graphical
{
class TextureBuffer;
}

namespace Toolbox::Entities::Base
{

class Texture;

class Material : public IResource
{
public:
    Material(ResourceMan* owner, std::u16string path);

    // The material's file merged with its imports into one "Root" element.
    virtual std::unique_ptr<Korvane::IO::XmlNode> ReadDescription();
    // Sampler filters from the manager, the albedo (or the default texture) on stage 0,
    // and the blend of a transparent material (alpha blending off otherwise).
    virtual void Bind(RenderContext* context);

    bool IsLoaded() override;
    bool IsUnloaded() override;
    bool HasFailed() override;
    Korvane::Debug::Exception* GetError() override;

    Texture* GetAlbedo() const { return albedo.load(); }
    // What Bind puts on stage 0: the albedo's buffer once the albedo is loaded, else
    // the manager's default texture.
    Korvane::Graphical::TextureBuffer* GetShownTexture();
    bool IsTransparent() const { return transparent; }
    std::uint32_t GetBlendOperation() const { return blendOperation; }
    std::uint32_t GetSourceBlend() const { return sourceBlend; }
    std::uint32_t GetDestinationBlend() const { return destinationBlend; }

protected:
    ~Material() override;

    std::int32_t LoadStep(Korvane::Tasks::Task* task) override;
    std::int32_t UnloadStep(Korvane::Tasks::Task* task) override;
    const char* TypeName() const override { return "Material"; }

private:
    void ReleaseAlbedo();

    // Read by the frame and the manager's queries while load and unload steps set it.
    std::atomic<Texture*> albedo{nullptr};
    bool transparent = false;
    std::uint32_t blendOperation = 1;
    std::uint32_t sourceBlend = 0;
    std::uint32_t destinationBlend = 0;
};

} // namespace Toolbox::Entities::Base
