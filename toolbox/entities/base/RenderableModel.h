#pragma once
// A static model: a "GeoModel" object uploaded into a vertex and an index buffer, with
// its material table. Load steps: read the object and request both buffers, then (once
// they exist) copy the vertices and indices, build the material table and free the
// object. Loaded when the buffers and every material are.

#include "toolbox/entities/base/IMaterialModel.h"
#include "toolbox/entities/base/IResource.h"
#include "toolbox/entities/base/PartBuffer.h"

#include "platform/graphics/IndexBuffer.h"
#include "platform/graphics/VertexBuffer.h"

#include <cstdint>
#include <memory>

namespace Korvane::Graphical
{
class VertexDeclaration;
}

namespace Toolbox::Models
{
class GeoModel;
}

namespace Toolbox::Entities::Base
{

class RenderableModel : public IMaterialModel, public IResource
{
public:
    using Vertices = PartBuffer<Korvane::Graphical::VertexBuffer>;
    using Indices = PartBuffer<Korvane::Graphical::IndexBuffer>;

    RenderableModel(ResourceMan* owner, std::u16string path);

    virtual void SelectAlternative(std::int32_t index);
    // Whether a material of the selected alternative is transparent.
    virtual bool HasTransparentMaterial();
    // Draws the selected alternative, each entry with its material bound; the world
    // transform is the caller's.
    virtual void Render(RenderContext* context);
    // The same with the cull mode given in place of the model's own (ModelDrawing's
    // codes): a container seen from inside draws its back faces.
    virtual void RenderCulled(RenderContext* context, std::uint32_t culling);
    virtual void SetTwoSided(bool twoSided);

    bool IsLoaded() override;
    bool IsUnloaded() override;
    bool HasFailed() override;
    Korvane::Debug::Exception* GetError() override;

    bool IsTwoSided() const { return twoSided; }
    std::uint32_t GetStride() const { return stride; }
    std::uint32_t GetVertexCount() const { return vertexCount; }
    const Korvane::Graphical::VertexDeclaration* GetDeclaration() const { return declaration; }

protected:
    ~RenderableModel() override;

    std::int32_t LoadStep(Korvane::Tasks::Task* task) override;
    std::int32_t UnloadStep(Korvane::Tasks::Task* task) override;
    const char* TypeName() const override { return "RenderableModel"; }

    ResourceMan* GetMaterialManager() const override { return GetManager(); }
    bool IsMaterialBackground() override { return !IsForeground(); }

private:
    void FreeBuffers();

    std::unique_ptr<Models::GeoModel> object; // until uploaded
    Vertices* vertices = nullptr;
    Indices* indices = nullptr;
    const Korvane::Graphical::VertexDeclaration* declaration = nullptr;
    std::uint32_t stride = 0;
    std::uint32_t vertexCount = 0;
    bool twoSided = false;
};

} // namespace Toolbox::Entities::Base
