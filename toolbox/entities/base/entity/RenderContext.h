#pragma once
// What the world hands to entities for the rendering passes of one frame: two matrix
// stacks, the camera, the combined view-projection matrix and the viewport's size.
//
// The entity stack holds the transforms of entities being drawn (BeginRender pushes
// the entity's world matrix, EndRender pops it); the scene stack holds transforms that
// apply to a whole scene (the sky box's shrink-and-follow). Both start with one identity
// matrix and never lose it. Pushing or popping either stack at once sets the device's
// world transform to (top of the entity stack) × (top of the scene stack).

#include "toolbox/geometry/Geometry.h"

#include <cstdint>
#include <vector>

namespace Korvane::GPU
{
class Device;
}

namespace Toolbox::Entities::Base
{

class RenderContext
{
public:
    // Without a device the stacks work alone (tests, tools).
    explicit RenderContext(Korvane::GPU::Device* device = nullptr);

    void PushEntityMatrix(const Matrix4& matrix);
    void PopEntityMatrix();
    void PushSceneMatrix(const Matrix4& matrix);
    void PopSceneMatrix();
    const Matrix4& GetEntityMatrix() const { return entityStack.back(); }
    const Matrix4& GetSceneMatrix() const { return sceneStack.back(); }
    std::size_t GetEntityDepth() const { return entityStack.size(); }
    std::size_t GetSceneDepth() const { return sceneStack.size(); }
    // (top of the entity stack) × (top of the scene stack).
    Matrix4 GetWorldTransform() const;
    Korvane::GPU::Device* GetDevice() const { return device; }

    Vector3 cameraPosition;
    Vector3 cameraUp{0.0f, 1.0f, 0.0f};
    Matrix4 viewProjection = Matrix4::Identity();
    std::int32_t viewportWidth = 0;
    std::int32_t viewportHeight = 0;
    float aspect = 1.0f;

private:
    void ApplyWorldTransform();

    Korvane::GPU::Device* device;
    std::vector<Matrix4> entityStack{Matrix4::Identity()};
    std::vector<Matrix4> sceneStack{Matrix4::Identity()};
};

} // namespace Toolbox::Entities::Base
