#pragma once
// A skinned model shared by all its instances: the "RiggedModel" object stays in memory
// (the instances skin its vertices on the CPU), only the index buffer goes to the GPU,
// and the material table is shared. Each animated entity draws through its own
// RiggedModelRef (CreateInstance, or the manager's GetRiggedModelRef).

#include "toolbox/entities/base/resources/IMaterialModel.h"
#include "toolbox/entities/base/resources/IResource.h"
#include "toolbox/entities/base/resources/PartBuffer.h"

#include "platform/graphics/IndexBuffer.h"

#include <cstdint>
#include <memory>

namespace Toolbox::Models
{
class RiggedModel;
}

namespace Toolbox::Entities::Base
{

class RiggedModelRef;

class RiggedModel : public IResource, public IMaterialModel
{
public:
    using Indices = PartBuffer<Korvane::Graphical::IndexBuffer>;

    RiggedModel(ResourceMan* owner, std::u16string path);

    // The object (null until loaded).
    virtual const Models::RiggedModel* GetObject() const;
    // A new instance over this model, with its own reference (see ResourceMan).
    virtual RiggedModelRef* CreateInstance(bool background);
    virtual void SelectAlternative(std::int32_t index);
    // Stride × vertex count.
    virtual std::uint32_t GetVertexBytes() const;

    bool IsLoaded() override;
    bool IsUnloaded() override;
    bool HasFailed() override;
    Korvane::Debug::Exception* GetError() override;

    Korvane::Graphical::IndexBuffer* GetIndexBuffer() const { return indices; }

protected:
    ~RiggedModel() override;

    std::int32_t LoadStep(Korvane::Tasks::Task* task) override;
    std::int32_t UnloadStep(Korvane::Tasks::Task* task) override;
    const char* TypeName() const override { return "RiggedModel"; }

    ResourceMan* GetMaterialManager() const override { return GetManager(); }
    bool IsMaterialBackground() override { return !IsForeground(); }

private:
    friend class RiggedModelRef;
    void FreeParts();

    std::unique_ptr<Models::RiggedModel> object;
    Indices* indices = nullptr;
};

} // namespace Toolbox::Entities::Base
