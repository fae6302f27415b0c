/*
 * Loads a shared skinned model in two load steps. The first step reads and checks the object and
 * requests an index buffer part in the same task group. The second step, once that part is loaded,
 * copies the indices in and builds the material table. The object stays in memory for the
 * instances' CPU skinning. The loaded and failed checks combine the resource's own state with its
 * materials', and unloading frees the materials, the index buffer and the object.
 */
#include "toolbox/entities/base/resources/RiggedModel.h"

#include "core/debug/Exception.h"
#include "toolbox/entities/base/resources/MaterialDescription.h"
#include "toolbox/entities/base/resources/ModelDrawing.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/resources/RiggedModelRef.h"
#include "toolbox/entities/base/resources/Skinning.h"
#include "toolbox/models/LoadObject.h"
#include "toolbox/models/RiggedModel.h"

namespace Toolbox::Entities::Base
{

using Korvane::Debug::Exception;
using Korvane::Resources::Resource;

RiggedModel::RiggedModel(ResourceMan* owner, std::u16string path) : IResource(owner, std::move(path)) {}

RiggedModel::~RiggedModel()
{
    // Materials first, then the index buffer, in the same order as UnloadStep.
    ReleaseMaterials();
    FreeParts();
}

void RiggedModel::FreeParts()
{
    if (indices)
        Resource::Release(indices, nullptr);
    indices = nullptr;
}

const Models::RiggedModel* RiggedModel::GetObject() const
{
    return object.get();
}

RiggedModelRef* RiggedModel::CreateInstance(bool background)
{
    // Goes through the manager, so the instance is a new one holding its own reference.
    return GetManager()->GetRiggedModelRef(GetPath(), background);
}

void RiggedModel::SelectAlternative(std::int32_t index)
{
    selected.store(index);
}

std::uint32_t RiggedModel::GetVertexBytes() const
{
    // Zero before load; a stride of 32 bytes and 1000 vertices give 32000, the size each instance
    // gives its vertex buffer.
    return object ? object->GetStride() * object->GetVertexCount() : 0;
}

std::int32_t RiggedModel::LoadStep(Korvane::Tasks::Task* task)
{
    if (!indices)
    {
        std::unique_ptr<Models::IObject> loaded = Models::LoadObject(GetManager()->GetFiles(), GetPath());
        auto* model = dynamic_cast<Models::RiggedModel*>(loaded.get());
        if (!model)
            throw new Exception(u"Cannot load Rigged Model: \u00AB" + GetPath() + u"\u00BB");
        // Only models the skinning can read are kept (four skin entries per vertex, a
        // known vertex layout): anything else would read past its data.
        Skinning::Check(*model);
        // Ownership moves from `loaded` to `object` only after Check passes, so a rejected model
        // is freed by `loaded`.
        loaded.release();
        object.reset(model);
        // A set `indices` marks the first step as done: returning 1 runs the step again, and the
        // next run takes the second branch.
        indices = new Indices(object->GetIndexCount(), object->GetIndexBits());
        Resource::RequestLoad(task ? task->Group() : nullptr, indices);
        WaitForTask(indices->GetLastLoadTaskId());
        return 1;
    }
    if (!PartLoaded(*indices, indices->GetLastLoadTaskId(),
                    u"Rigged Model \u00AB" + GetPath() + u"\u00BB could not create its index buffer: "))
        return 1;
    ModelDrawing::Fill(*indices, object->GetIndices());
    // The second argument is the triangle count: 300 indices give 100.
    BuildMaterialTable(*object, object->GetIndexCount() / 3, MaterialDescription::FolderOf(GetPath()));
    return 0;
}

std::int32_t RiggedModel::UnloadStep(Korvane::Tasks::Task*)
{
    ReleaseMaterials();
    FreeParts();
    object.reset();
    return 0;
}

bool RiggedModel::IsLoaded()
{
    return GetState() == Loaded && AreMaterialsLoaded();
}

bool RiggedModel::IsUnloaded()
{
    return GetState() == Unloaded;
}

bool RiggedModel::HasFailed()
{
    // A model whose own load succeeded but whose materials failed counts as failed; IsLoaded
    // likewise needs the materials loaded.
    return GetState() == Failed || (GetState() == Loaded && HaveMaterialsFailed());
}

Korvane::Debug::Exception* RiggedModel::GetError()
{
    // Its own error when its load failed, otherwise the materials' error, which may be null.
    if (GetState() == Failed)
        return IResource::GetError();
    return GetMaterialError();
}

} // namespace Toolbox::Entities::Base
