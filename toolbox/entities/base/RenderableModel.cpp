/*
 * Loads a static mesh resource in steps. The first step reads the model file, creates an index
 * buffer and a vertex buffer sized from it, and requests their load. Later steps wait until both
 * buffers have loaded, then copy the mesh bytes in through ModelDrawing. They also keep the
 * layout, stride and vertex count, build the material table and drop the CPU-side model. The
 * loaded, failed and error answers combine the resource's own state with its materials'. Rendering
 * passes the kept values to ModelDrawing and draws nothing until the load is done.
 */
#include "toolbox/entities/base/RenderableModel.h"

#include "core/Root.h"
#include "core/debug/Exception.h"
#include "platform/graphics/BufferFlags.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/VertexDeclaration.h"
#include "toolbox/entities/base/Material.h"
#include "toolbox/entities/base/MaterialDescription.h"
#include "toolbox/entities/base/ModelDrawing.h"
#include "toolbox/entities/base/ResourceMan.h"
#include "toolbox/models/GeoModel.h"
#include "toolbox/models/LoadObject.h"
#include "toolbox/models/RiggedModel.h"

#include <cstring>

namespace Toolbox::Entities::Base
{

using Korvane::Debug::Exception;
using Korvane::Resources::Resource;
namespace Graphics = Korvane::Graphical;

RenderableModel::RenderableModel(ResourceMan* owner, std::u16string path) : IResource(owner, std::move(path)) {}

RenderableModel::~RenderableModel()
{
    // Teardown releases in the same order as UnloadStep: materials first, then buffers.
    ReleaseMaterials();
    FreeBuffers();
}

void RenderableModel::FreeBuffers()
{
    // Buffers are released through Resource::Release rather than deleted. Both pointers are then
    // cleared, so a second call does nothing.
    if (vertices)
        Resource::Release(vertices, nullptr);
    if (indices)
        Resource::Release(indices, nullptr);
    vertices = nullptr;
    indices = nullptr;
}

std::int32_t RenderableModel::LoadStep(Korvane::Tasks::Task* task)
{
    if (!object)
    {
        // A null object marks the first step; it is set only after the file has passed both checks
        // below.
        std::unique_ptr<Models::IObject> loaded = Models::LoadObject(GetManager()->GetFiles(), GetPath());
        auto* model = dynamic_cast<Models::GeoModel*>(loaded.get());
        // A rigged mesh is a GeoModel too, but it is drawn through its instances.
        if (!model || dynamic_cast<Models::RiggedModel*>(loaded.get()))
            throw new Exception(u"Cannot load Renderable Model: \u00AB" + GetPath() + u"\u00BB");
        if (!model->GetDeclaration())
            throw new Exception(u"Renderable Model \u00AB" + GetPath() + u"\u00BB has an unknown vertex format.");
        // Ownership moves from the generic pointer to the typed one. Both point at the same
        // object, so the generic pointer gives it up first and it is not deleted twice.
        loaded.release();
        object.reset(model);
        // Buffers left from an earlier attempt are released before new ones are made.
        FreeBuffers();
        indices = new Indices(object->GetIndexCount(), object->GetIndexBits());
        // The vertex buffer is sized in bytes: 100 vertices of stride 32 take 3200 bytes.
        vertices = new Vertices(object->GetVertexCount() * object->GetStride(), Graphics::BufferFlags::Static);
        // Without a task, the loads are requested with no priority group.
        Korvane::Tasks::PriorityGroup* group = task ? task->Group() : nullptr;
        Resource::RequestLoad(group, indices);
        Resource::RequestLoad(group, vertices);
        WaitForTask(indices->GetLastLoadTaskId());
        WaitForTask(vertices->GetLastLoadTaskId());
        return 1;
    }
    // A buffer that failed to load fails the whole model, and the message carries the buffer's
    // error text.
    for (Resource* part : {static_cast<Resource*>(indices), static_cast<Resource*>(vertices)})
        if (part->GetState() == Failed)
            throw new Exception(u"Renderable Model \u00AB" + GetPath() + u"\u00BB could not create its buffers: " +
                                Exception::DescribeOrEmpty(part->GetError()));
    // Until both buffers have loaded, the step waits on their latest load tasks again and returns
    // 1.
    if (indices->GetState() != Loaded || vertices->GetState() != Loaded)
    {
        WaitForTask(indices->GetLastLoadTaskId());
        WaitForTask(vertices->GetLastLoadTaskId());
        return 1;
    }
    ModelDrawing::Fill(*vertices, object->GetVertices());
    ModelDrawing::Fill(*indices, object->GetIndices());
    declaration = object->GetDeclaration();
    stride = object->GetStride();
    vertexCount = object->GetVertexCount();
    // Faces are the index count / 3: 36 indices give 12 triangles for the material table.
    BuildMaterialTable(*object, object->GetIndexCount() / 3, MaterialDescription::FolderOf(GetPath()));
    // The CPU-side mesh is freed once its bytes are in the GPU buffers.
    object.reset();
    return 0;
}

std::int32_t RenderableModel::UnloadStep(Korvane::Tasks::Task*)
{
    ReleaseMaterials();
    FreeBuffers();
    object.reset();
    return 0;
}

bool RenderableModel::IsLoaded()
{
    return GetState() == Loaded && AreMaterialsLoaded();
}

bool RenderableModel::IsUnloaded()
{
    return GetState() == Unloaded;
}

bool RenderableModel::HasFailed()
{
    // Material failures count only once the model itself has loaded.
    return GetState() == Failed || (GetState() == Loaded && HaveMaterialsFailed());
}

Korvane::Debug::Exception* RenderableModel::GetError()
{
    // The resource's own error comes first; otherwise the materials' error is returned.
    if (GetState() == Failed)
        return IResource::GetError();
    return GetMaterialError();
}

void RenderableModel::SelectAlternative(std::int32_t index)
{
    selected.store(index);
}

bool RenderableModel::HasTransparentMaterial()
{
    return IsAlternativeTransparent(GetSelectedAlternative());
}

void RenderableModel::SetTwoSided(bool flag)
{
    twoSided = flag;
}

void RenderableModel::Render(RenderContext* context)
{
    // Nothing is drawn before the load completes or when no layout was kept.
    if (GetState() != Loaded || !declaration)
        return;
    ModelDrawing::Draw(context, vertices, stride, *declaration, indices, vertexCount, twoSided,
                       SelectedAlternative());
}

void RenderableModel::RenderCulled(RenderContext* context, std::uint32_t culling)
{
    if (GetState() != Loaded || !declaration)
        return;
    ModelDrawing::DrawCulled(context, vertices, stride, *declaration, indices, vertexCount, culling,
                             SelectedAlternative());
}

} // namespace Toolbox::Entities::Base
