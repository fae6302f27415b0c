#pragma once
// One animated entity's instance of a shared RiggedModel: its own dynamic vertex buffer,
// filled by CPU skinning once per frame, drawn with the shared model's index buffer and
// materials. Never shared: the manager makes one per request. Loaded when the shared
// model (with its materials) and the instance's buffer are.

#include "toolbox/entities/base/resources/IResource.h"
#include "toolbox/entities/base/resources/PartBuffer.h"
#include "toolbox/entities/base/resources/Skinning.h"

#include "platform/graphics/VertexBuffer.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Toolbox::Entities::Interfaces
{
class IAnimationFrame;
}

namespace Toolbox::Entities::Base
{

class RiggedModel;

class RiggedModelRef : public IResource
{
public:
    using Vertices = PartBuffer<Korvane::Graphical::VertexBuffer>;

    // Holds one reference to `model` (taken by the caller, given up by this instance).
    RiggedModelRef(ResourceMan* owner, std::u16string path, RiggedModel* model);

    // Skins the model's vertices with `pose` into the instance's vertex buffer: each
    // model bone takes inverse(bind matrix) × the pose matrix of the pose bone with the
    // same name (the last one wins), or stays where it is when the pose lacks it.
    // Nothing happens until the instance is loaded.
    virtual void Skin(const Interfaces::IAnimationFrame& pose);
    // The same with the pose as a list of named matrices.
    virtual void Skin(const std::vector<Skinning::PoseBone>& pose);
    // Skins with the skin matrices of the model's bones (Skinning::SkinMatrices).
    virtual void SkinWithMatrices(const std::vector<Skinning::Matrix>& skinMatrices);
    virtual void Render(RenderContext* context);
    virtual void SelectAlternative(std::int32_t index);

    bool IsLoaded() override;
    bool IsUnloaded() override;
    bool HasFailed() override;
    Korvane::Debug::Exception* GetError() override;

    RiggedModel* GetModel() const { return model; }
    std::int32_t GetSelectedAlternative() const { return selected.load(); }
    bool HasTransparentMaterial() const;
    Korvane::Graphical::VertexBuffer* GetVertexBuffer() const { return vertices.load(); }

protected:
    ~RiggedModelRef() override;

    std::int32_t LoadStep(Korvane::Tasks::Task* task) override;
    std::int32_t UnloadStep(Korvane::Tasks::Task* task) override;
    const char* TypeName() const override { return "RiggedModelRef"; }

private:
    void FreeBuffer();

    RiggedModel* model;
    // Read by the frame while load and unload steps set it.
    std::atomic<Vertices*> vertices{nullptr};
    std::atomic<std::int32_t> selected{0};
};

} // namespace Toolbox::Entities::Base
