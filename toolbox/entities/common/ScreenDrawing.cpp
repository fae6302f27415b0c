/*
 * Helpers for drawing in screen space: transforms that map pixel or device coordinates, ARGB
 * colour packing, access to the graphics manager, and writers of two-triangle rectangles into a
 * streaming vertex buffer.
 */
#include "toolbox/entities/common/ScreenDrawing.h"

#include "core/Root.h"
#include "platform/gpu/Device.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/graphical/StreamingVertexBuffer.h"

#include <algorithm>

namespace Toolbox::Entities::Common::ScreenDrawing
{

Base::Matrix4 PixelProjection(float width, float height)
{
    Base::Matrix4 matrix;
    // Maps pixel x from 0 to width onto −1 to 1 and y from 0 to height onto 1 to −1; for width
    // 800, x = 400 gives 400 × 2/800 − 1 = 0. A zero or negative size gives a zero scale instead
    // of a division by zero.
    matrix.m[0][0] = width > 0.0f ? 2.0f / width : 0.0f;
    matrix.m[1][1] = height > 0.0f ? -2.0f / height : 0.0f;
    matrix.m[2][2] = 1.0f;
    matrix.m[3][0] = -1.0f;
    matrix.m[3][1] = 1.0f;
    matrix.m[3][3] = 1.0f;
    return matrix;
}

void SetPixelTransforms(Base::RenderContext* context)
{
    Korvane::GPU::Device* device = context ? context->GetDevice() : nullptr;
    if (!device)
        return;
    device->SetTransform(Korvane::GPU::TransformType::World, Base::Matrix4::Identity());
    device->SetTransform(Korvane::GPU::TransformType::View, Base::Matrix4::Identity());
    device->SetTransform(Korvane::GPU::TransformType::Projection,
                         PixelProjection(float(context->viewportWidth), float(context->viewportHeight)));
}

void SetIdentityTransforms(Base::RenderContext* context)
{
    Korvane::GPU::Device* device = context ? context->GetDevice() : nullptr;
    if (!device)
        return;
    device->SetTransform(Korvane::GPU::TransformType::World, Base::Matrix4::Identity());
    device->SetTransform(Korvane::GPU::TransformType::View, Base::Matrix4::Identity());
    // With identity transforms the vertex positions are taken directly as device coordinates.
    device->SetTransform(Korvane::GPU::TransformType::Projection, Base::Matrix4::Identity());
}

std::uint32_t PackColour(float alpha, float red, float green, float blue)
{
    // Clamps to 0 to 1 and truncates, so 0.5 gives 127. Alpha goes to the top byte, so (1, 1, 0,
    // 0) packs to 0xFFFF0000.
    auto channel = [](float component) { return std::uint32_t(std::clamp(component, 0.0f, 1.0f) * 255.0f); };
    return channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

Korvane::Graphical::GraphicalManager* Graphics()
{
    Korvane::Core::Root* root = Korvane::Core::Root::Get();
    // Null when there is no root object.
    return root ? root->GetGraphics() : nullptr;
}

void DrawColouredRectangle(Graphical::StreamingVertexBuffer& buffer, float x0, float y0, float x1, float y1,
                           std::uint32_t colour)
{
    buffer.SetStride(sizeof(ColouredVertex));
    auto* vertices = static_cast<ColouredVertex*>(buffer.Reserve(6, true));
    // Two triangles, (x0,y0)(x1,y0)(x0,y1) and (x1,y0)(x1,y1)(x0,y1), sharing the diagonal from
    // (x1,y0) to (x0,y1).
    const ColouredVertex corners[6] = {{x0, y0, 0, colour}, {x1, y0, 0, colour}, {x0, y1, 0, colour},
                                       {x1, y0, 0, colour}, {x1, y1, 0, colour}, {x0, y1, 0, colour}};
    std::copy(std::begin(corners), std::end(corners), vertices);
    // This writer flushes itself; StageTexturedRectangle leaves the flush to its caller.
    buffer.Flush();
}

void StageTexturedRectangle(Graphical::StreamingVertexBuffer& buffer, float x0, float y0, float x1, float y1,
                            float u0, float v0, float u1, float v1)
{
    buffer.SetStride(sizeof(TexturedVertex));
    // The stride is set before reserving, since the reserved vertices are written with this
    // layout.
    auto* vertices = static_cast<TexturedVertex*>(buffer.Reserve(6, true));
    const TexturedVertex corners[6] = {{x0, y0, 0, u0, v0}, {x1, y0, 0, u1, v0}, {x0, y1, 0, u0, v1},
                                       {x1, y0, 0, u1, v0}, {x1, y1, 0, u1, v1}, {x0, y1, 0, u0, v1}};
    std::copy(std::begin(corners), std::end(corners), vertices);
}

} // namespace Toolbox::Entities::Common::ScreenDrawing
