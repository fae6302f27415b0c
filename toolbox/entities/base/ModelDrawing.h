#pragma once
// What the static and the skinned model resources share: filling a freshly made GPU
// buffer with bytes, and drawing one material alternative of indexed triangles.

#include "toolbox/entities/base/IMaterialModel.h"

#include <cstdint>
#include <vector>

namespace Korvane::Graphical
{
class IndexBuffer;
class VertexBuffer;
class VertexDeclaration;
} // namespace Korvane::Graphical

namespace Toolbox::Entities::Base
{

class RenderContext;

class ModelDrawing
{
public:
    // Copies `bytes` to the start of the buffer under a device use.
    static void Fill(Korvane::Graphical::VertexBuffer& buffer, const std::vector<std::uint8_t>& bytes);
    static void Fill(Korvane::Graphical::IndexBuffer& buffer, const std::vector<std::uint8_t>& bytes);

    // Stream source, layout and indices, culling (none when two-sided, else the default
    // counter-clockwise), then per entry its material's Bind and its triangles.
    static void Draw(RenderContext* context, Korvane::Graphical::VertexBuffer* vertices, std::uint32_t stride,
                     const Korvane::Graphical::VertexDeclaration& declaration,
                     Korvane::Graphical::IndexBuffer* indices, std::uint32_t vertexCount, bool twoSided,
                     const IMaterialModel::Alternative& alternative);
    // The same with the cull mode given (one of the codes below).
    static void DrawCulled(RenderContext* context, Korvane::Graphical::VertexBuffer* vertices, std::uint32_t stride,
                           const Korvane::Graphical::VertexDeclaration& declaration,
                           Korvane::Graphical::IndexBuffer* indices, std::uint32_t vertexCount,
                           std::uint32_t culling, const IMaterialModel::Alternative& alternative);

    // The engine's cull mode codes used for models.
    static constexpr std::uint32_t DefaultCulling = 2; // counter-clockwise
    static constexpr std::uint32_t ReversedCulling = 1; // clockwise: the back faces are drawn
    static constexpr std::uint32_t NoCulling = 3;
};

} // namespace Toolbox::Entities::Base
