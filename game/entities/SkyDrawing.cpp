/*
 * Sets up and tears down the screen-quad state that the stars and aircraft lights draw in. The
 * constructor binds the material, sets the states and replaces the transforms; Quad stages two
 * triangles per quad into the streaming buffer; the destructor flushes them and restores the
 * frame. Both context and buffer are held by reference, so an instance must not outlive them.
 */
#include "game/entities/SkyDrawing.h"

#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/VertexLayouts.h"
#include "platform/gpu/Device.h"
#include "toolbox/entities/base/Material.h"
#include "toolbox/entities/base/ModelDrawing.h"
#include "toolbox/entities/base/RenderContext.h"
#include "toolbox/entities/common/ScreenDrawing.h"
#include "toolbox/graphical/StreamingVertexBuffer.h"

#include <algorithm>

namespace Corvel::Worlds
{

using Korvane::Graphical::ClientState;
namespace Matrices = Toolbox::Entities::Base::Matrices;

// Three position floats, a 32-bit colour and two texture floats make 24 bytes, the stride given to
// the buffer below.
static_assert(sizeof(SkyDrawing::Vertex) == 24);

SkyDrawing::SkyDrawing(Toolbox::Entities::Base::RenderContext& context,
                       Toolbox::Graphical::StreamingVertexBuffer& buffer, Toolbox::Entities::Base::Material* material)
    : context(context), buffer(buffer)
{
    Korvane::Graphical::GraphicalManager* graphics = Toolbox::Entities::Common::ScreenDrawing::Graphics();
    if (material)
        material->Bind(&context);
    else if (graphics)
        graphics->SetTexture(0, nullptr);
    if (graphics)
    {
        graphics->SetVertexDeclaration(Korvane::Graphical::Layouts::PositionColourTexcoord);
        graphics->SetState(ClientState::ColourVertex, 1);
        graphics->SetState(ClientState::AlphaBlendEnable, 1);
        graphics->SetState(ClientState::Lighting, 0);
        graphics->SetState(ClientState::CullMode, Toolbox::Entities::Base::ModelDrawing::NoCulling);
        graphics->SetState(ClientState::DepthTestEnable, 0);
        graphics->SetState(ClientState::DepthWriteEnable, 0);
    }
    if (Korvane::GPU::Device* device = context.GetDevice())
    {
        view = device->GetTransform(Korvane::GPU::TransformType::View);
        projection = device->GetTransform(Korvane::GPU::TransformType::Projection);
        // With an identity world, a view from (0, 0, −1) to the origin and the −1..1 orthographic
        // projection, quad corners are given in the frame's projected coordinates. z 0 lies 1 from
        // the eye, inside the 0..2 depth range.
        device->SetTransform(Korvane::GPU::TransformType::World, Toolbox::Entities::Base::Matrix4::Identity());
        device->SetTransform(Korvane::GPU::TransformType::View,
                             Matrices::LookAt({0.0f, 0.0f, -1.0f}, {}, {0.0f, 1.0f, 0.0f}));
        device->SetTransform(Korvane::GPU::TransformType::Projection,
                             Matrices::Orthographic(-1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 2.0f));
    }
    buffer.SetStride(sizeof(Vertex));
}

SkyDrawing::~SkyDrawing()
{
    // Flushing comes first, so the staged quads draw under the sky transforms before the frame's
    // transforms are put back.
    buffer.Flush();
    if (Korvane::GPU::Device* device = context.GetDevice())
    {
        device->SetTransform(Korvane::GPU::TransformType::View, view);
        device->SetTransform(Korvane::GPU::TransformType::Projection, projection);
        // World is taken from the context rather than saved, since the constructor overwrote it
        // with identity.
        device->SetTransform(Korvane::GPU::TransformType::World, context.GetWorldTransform());
    }
    if (Korvane::Graphical::GraphicalManager* graphics = Toolbox::Entities::Common::ScreenDrawing::Graphics())
    {
        graphics->SetState(ClientState::CullMode, Toolbox::Entities::Base::ModelDrawing::DefaultCulling);
        graphics->SetState(ClientState::DepthTestEnable, 1);
        graphics->SetState(ClientState::DepthWriteEnable, 1);
    }
}

void SkyDrawing::Quad(float x0, float y0, float x1, float y1, std::uint32_t colour)
{
    const Vertex corners[6] = {{x0, y0, 0, colour, 0, 1}, {x1, y0, 0, colour, 1, 1}, {x1, y1, 0, colour, 1, 0},
                               {x0, y0, 0, colour, 0, 1}, {x1, y1, 0, colour, 1, 0}, {x0, y1, 0, colour, 0, 0}};
    // The two triangles share the (x0, y0)–(x1, y1) diagonal; with culling off, their winding does
    // not matter.
    std::copy(std::begin(corners), std::end(corners), static_cast<Vertex*>(buffer.Reserve(6, true)));
}

} // namespace Corvel::Worlds
