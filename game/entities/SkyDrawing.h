#pragma once
// What the stars and the aircraft lights share: they draw screen-facing quads in the
// frame's projected coordinates, under a view from (0, 0, −1) to the origin and the
// orthographic projection of the square −1..1, with vertex colours, alpha blending, no
// lighting, no culling and no depth. The frame's view and projection, the depth states
// and the culling are restored afterwards, so the entities drawn next see the frame as
// the world set it up.

#include "toolbox/entities/base/Geometry.h"

#include <cstdint>

namespace Toolbox::Entities::Base
{
class Material;
class RenderContext;
} // namespace Toolbox::Entities::Base

namespace Toolbox::Graphical
{
class StreamingVertexBuffer;
}

namespace Corvel::Worlds
{

class SkyDrawing
{
public:
    struct Vertex
    {
        float x, y, z;
        std::uint32_t colour;
        float u, v;
    };

    // Sets the states and transforms; `material` (may be null) is bound first.
    SkyDrawing(Toolbox::Entities::Base::RenderContext& context, Toolbox::Graphical::StreamingVertexBuffer& buffer,
               Toolbox::Entities::Base::Material* material);
    // Flushes and restores.
    ~SkyDrawing();

    SkyDrawing(const SkyDrawing&) = delete;
    SkyDrawing& operator=(const SkyDrawing&) = delete;

    // The quad (x0, y0)–(x1, y1) with texture (0, 1) at (x0, y0) to (1, 0) at (x1, y1).
    void Quad(float x0, float y0, float x1, float y1, std::uint32_t colour);

private:
    Toolbox::Entities::Base::RenderContext& context;
    Toolbox::Graphical::StreamingVertexBuffer& buffer;
    Toolbox::Entities::Base::Matrix4 view;
    Toolbox::Entities::Base::Matrix4 projection;
};

} // namespace Corvel::Worlds
