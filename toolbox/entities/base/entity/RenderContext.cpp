/*
 * Keeps the entity and scene matrix stacks and, after every push or pop of either, sends their
 * combined top to the device as the world transform, so the device follows GetWorldTransform
 * without a separate call.
 */
#include "toolbox/entities/base/entity/RenderContext.h"

#include "platform/gpu/Device.h"

namespace Toolbox::Entities::Base
{

RenderContext::RenderContext(Korvane::GPU::Device* device) : device(device) {}

void RenderContext::PushEntityMatrix(const Matrix4& matrix)
{
    entityStack.push_back(matrix);
    ApplyWorldTransform();
}

void RenderContext::PopEntityMatrix()
{
    // The base identity stays: an unbalanced pop must not leave the stack empty.
    if (entityStack.size() > 1)
        entityStack.pop_back();
    ApplyWorldTransform();
}

void RenderContext::PushSceneMatrix(const Matrix4& matrix)
{
    sceneStack.push_back(matrix);
    ApplyWorldTransform();
}

void RenderContext::PopSceneMatrix()
{
    if (sceneStack.size() > 1)
        sceneStack.pop_back();
    ApplyWorldTransform();
}

Matrix4 RenderContext::GetWorldTransform() const
{
    // Both stacks keep their base identity because pops stop at one entry, so back() is always
    // valid. With nothing pushed, the result is identity × identity.
    return entityStack.back() * sceneStack.back();
}

void RenderContext::ApplyWorldTransform()
{
    // A context made without a device only keeps the stacks.
    if (device)
        device->SetTransform(Korvane::GPU::TransformType::World, GetWorldTransform());
}

} // namespace Toolbox::Entities::Base
