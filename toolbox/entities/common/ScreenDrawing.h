#pragma once
// What the screen effects share: the pixel projection of the viewport (the top-left
// corner is (0, 0), y grows downwards, z passes through), rectangles as two triangles
// through the streaming vertex buffer, and colours packed from float components.

#include "toolbox/geometry/Geometry.h"

#include <cstdint>

namespace Korvane::Graphical
{
class GraphicalManager;
}

namespace Toolbox::Graphical
{
class StreamingVertexBuffer;
}

namespace Toolbox::Entities::Base
{
class RenderContext;
}

namespace Toolbox::Entities::Common::ScreenDrawing
{

struct ColouredVertex
{
    float x, y, z;
    std::uint32_t colour;
};

struct TexturedVertex
{
    float x, y, z;
    float u, v;
};

struct ColouredTexturedVertex
{
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};

static_assert(sizeof(ColouredVertex) == 16 && sizeof(TexturedVertex) == 20 && sizeof(ColouredTexturedVertex) == 24);

// The row-vector matrix of x' = 2x / W − 1, y' = 1 − 2y / H, z' = z.
Base::Matrix4 PixelProjection(float width, float height);
// World and view identity, projection the pixel projection of the context's viewport.
void SetPixelTransforms(Base::RenderContext* context);
// World, view and projection identity: coordinates are normalised device coordinates.
void SetIdentityTransforms(Base::RenderContext* context);
// Each channel = component × 255 truncated (components are clamped to 0..1 first, so
// an overshoot never wraps into another channel).
std::uint32_t PackColour(float alpha, float red, float green, float blue);
// The graphical manager of the running engine, or null.
Korvane::Graphical::GraphicalManager* Graphics();

// The rectangle (x0, y0)–(x1, y1) as the triangles (x0, y0), (x1, y0), (x0, y1) and
// (x1, y0), (x1, y1), (x0, y1), all in one colour; flushed.
void DrawColouredRectangle(Graphical::StreamingVertexBuffer& buffer, float x0, float y0, float x1, float y1,
                           std::uint32_t colour);
// The same rectangle with texture coordinates per corner (u0, v0) at (x0, y0), (u1, v0)
// at (x1, y0), (u0, v1) at (x0, y1) and (u1, v1) at (x1, y1); staged, not flushed.
void StageTexturedRectangle(Graphical::StreamingVertexBuffer& buffer, float x0, float y0, float x1, float y1,
                            float u0, float v0, float u1, float v1);

} // namespace Toolbox::Entities::Common::ScreenDrawing
