/*
 * Runs one animated entity's copy of a shared rigged model. Loading first waits for the shared
 * model. It then creates a dynamic vertex buffer part of the model's vertex byte size and, once
 * that part is loaded, fills it with the bind pose. Skin turns a pose into one matrix per model
 * bone, and SkinWithMatrices rewrites the buffer from the model's vertices. Render draws that
 * buffer with the shared index buffer and the selected material alternative. Unloading frees only
 * the buffer; the destructor gives up the model reference.
 */
#include "toolbox/entities/base/resources/RiggedModelRef.h"

#include "core/Root.h"
#include "core/debug/Exception.h"
#include "platform/graphics/BufferFlags.h"
#include "platform/graphics/GraphicalManager.h"
#include "toolbox/entities/base/resources/ModelDrawing.h"
#include "toolbox/entities/base/resources/RiggedModel.h"
#include "toolbox/entities/interfaces/IAnimationFrame.h"
#include "toolbox/models/RiggedModel.h"

namespace Toolbox::Entities::Base
{

using Korvane::Debug::Exception;
using Korvane::Resources::Resource;
namespace Graphics = Korvane::Graphical;

RiggedModelRef::RiggedModelRef(ResourceMan* owner, std::u16string path, RiggedModel* model)
    : IResource(owner, std::move(path)), model(model)
{
}

RiggedModelRef::~RiggedModelRef()
{
    FreeBuffer();
    // Gives up the reference to the shared model held since construction.
    if (model)
        model->Release();
}

void RiggedModelRef::FreeBuffer()
{
    // The exchange lets only one caller take and release the buffer; later calls see null.
    if (Vertices* released = vertices.exchange(nullptr))
        Resource::Release(released, nullptr);
}

std::int32_t RiggedModelRef::LoadStep(Korvane::Tasks::Task* task)
{
    Vertices* made = vertices.load();
    if (!made)
    {
        // A model still loading is waited for, with a return of 1 to run the step again; a failed
        // model fails the instance with the model's error.
        switch (model->GetState())
        {
        case Loaded:
            break;
        case Failed:
            throw new Exception(u"Rigged Model \u00AB" + GetPath() + u"\u00BB failed to load: " +
                                Exception::DescribeOrEmpty(model->GetError()));
        default:
            WaitForPart(model);
            return 1;
        }
        // Dynamic because SkinWithMatrices rewrites it as poses arrive; once `vertices` is set,
        // the next run takes the lower branch.
        made = new Vertices(model->GetVertexBytes(), Graphics::BufferFlags::Dynamic);
        vertices.store(made);
        Resource::RequestLoad(task ? task->Group() : nullptr, made);
        WaitForTask(made->GetLastLoadTaskId());
        return 1;
    }
    if (!PartLoaded(*made, made->GetLastLoadTaskId(),
                    u"Rigged Model instance \u00AB" + GetPath() + u"\u00BB could not create its vertex buffer: "))
        return 1;
    // Until the first pose arrives the instance shows the bind pose.
    ModelDrawing::Fill(*made, model->GetObject()->GetVertices());
    return 0;
}

std::int32_t RiggedModelRef::UnloadStep(Korvane::Tasks::Task*)
{
    FreeBuffer();
    return 0;
}

bool RiggedModelRef::IsLoaded()
{
    Vertices* own = vertices.load();
    // All three must be loaded: the instance, the shared model with its materials, and its own
    // vertex buffer.
    return GetState() == Loaded && model->IsLoaded() && own && own->GetState() == Loaded;
}

bool RiggedModelRef::IsUnloaded()
{
    return GetState() == Unloaded;
}

bool RiggedModelRef::HasFailed()
{
    // A failed shared model fails every instance over it, and GetError then gives the model's
    // error.
    return GetState() == Failed || model->HasFailed();
}

Korvane::Debug::Exception* RiggedModelRef::GetError()
{
    if (GetState() == Failed)
        return IResource::GetError();
    return model->HasFailed() ? model->GetError() : nullptr;
}

void RiggedModelRef::SelectAlternative(std::int32_t index)
{
    selected.store(index);
}

bool RiggedModelRef::HasTransparentMaterial() const
{
    return model->IsAlternativeTransparent(selected.load());
}

void RiggedModelRef::Skin(const std::vector<Skinning::PoseBone>& pose)
{
    if (GetState() != Loaded || !model->GetObject())
        return;
    SkinWithMatrices(Skinning::SkinMatrices(*model->GetObject(), pose));
}

void RiggedModelRef::Skin(const Interfaces::IAnimationFrame& pose)
{
    const Models::RiggedModel* object = model->GetObject();
    if (GetState() != Loaded || !object)
        return;
    static constexpr Skinning::Matrix Identity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::vector<Skinning::Matrix> matrices;
    matrices.reserve(object->GetBones().size());
    const std::int32_t poseBones = pose.GetBoneCount();
    for (const Models::RiggedModel::Bone& bone : object->GetBones())
    {
        std::int32_t match = -1;
        // The search runs from the last pose bone down and stops at the first hit, so the last of
        // equal names wins: for pose bones a, b, a and model bone a, match is 2.
        for (std::int32_t candidate = poseBones - 1; candidate >= 0 && match < 0; --candidate)
            if (pose.GetBoneName(candidate) == bone.name)
                match = candidate;
        // A model bone the pose lacks gets Identity, so the vertices it moves stay where they are.
        matrices.push_back(match >= 0 ? Skinning::Multiply(Skinning::Inverse(bone.bindMatrix), pose.GetBoneMatrix(match))
                                      : Identity);
    }
    SkinWithMatrices(matrices);
}

void RiggedModelRef::SkinWithMatrices(const std::vector<Skinning::Matrix>& skinMatrices)
{
    const Models::RiggedModel* object = model->GetObject();
    Vertices* own = vertices.load();
    if (GetState() != Loaded || !object || !own || own->GetState() != Loaded)
        return;
    // Without a graphics manager nothing is skinned; DeviceUse is held while the buffer is locked.
    Graphics::GraphicalManager* graphics = Korvane::Core::Root::Get()->GetGraphics();
    if (!graphics)
        return;
    Graphics::DeviceUse use(*graphics);
    auto* target = static_cast<std::uint8_t*>(
        own->Lock(0, 0, Graphics::LockFlags::Write | Graphics::LockFlags::Discard));
    try
    {
        Skinning::Skin(*object, skinMatrices, target);
    }
    catch (...)
    {
        // Unlocked on the error path too, before the error goes on to the caller.
        own->Unlock();
        throw;
    }
    own->Unlock();
}

void RiggedModelRef::Render(RenderContext* context)
{
    const Models::RiggedModel* object = model->GetObject();
    Vertices* own = vertices.load();
    // Nothing is drawn before the instance is loaded or when the object has no vertex declaration.
    if (GetState() != Loaded || !object || !object->GetDeclaration() || !own)
        return;
    ModelDrawing::Draw(context, own, object->GetStride(), *object->GetDeclaration(), model->GetIndexBuffer(),
                       object->GetVertexCount(), false, model->AlternativeAt(selected.load()));
}

} // namespace Toolbox::Entities::Base
