/*
 * Draws every gesture's icon as a screen quad over the scene for the ControlledCharacter that
 * created it. Update projects each gesture's anchor through the last view and projection and hands
 * those points to IconMotion::Step, which moves the icons in the control's gestures. Render draws
 * the icons in an orthographic space from −aspect to aspect wide and −1 to 1 high: an optional
 * alpha-blended shadow, then a darkening pass and an additive pass. `aspect` is stored only by
 * Render, so Update does nothing until the first frame has been drawn.
 */
#include "game/control/ControlledOverlay.h"

#include "core/resources/Resource.h"
#include "game/control/ControlledCharacter.h"
#include "game/control/IconMotion.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/VertexLayouts.h"
#include "toolbox/entities/base/resources/Material.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/common/ScreenDrawing.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/graphical/StreamingVertexBuffer.h"

#include <algorithm>
#include <cmath>

namespace Corvel::Worlds
{

using Korvane::Graphical::ClientState;
using Toolbox::Entities::Base::Matrix4;
using Toolbox::Entities::Base::Vector3;
namespace BlendFactor = Korvane::Graphical::BlendFactor;
namespace ScreenDrawing = Toolbox::Entities::Common::ScreenDrawing;

namespace
{

constexpr std::uint32_t BlendAdd = 1;
constexpr std::uint32_t BlendReverseSubtract = 3;
// The first alpha argument of stage 0: the texture's alpha.
constexpr std::uint32_t TextureAlpha = 2;

// The icon's quad: centre (x, y), half-size 0.1 × size, its atlas cell.
struct Quad
{
    float x0, y0, x1, y1, u0, v0, u1, v1;
};

// Example: size 1, position (0.5, 0.2), cell (1, 2), cell size 0.25 gives x 0.4 to 0.6, y 0.3 down
// to 0.1, u 0.25 to 0.5 and v 0.5 to 0.75.
Quad IconQuad(const Gesture& gesture, float cellSize, float centreScale)
{
    float half = 0.1f * gesture.iconSize;
    float x = gesture.iconPosition[0] * centreScale;
    float y = gesture.iconPosition[1] * centreScale;
    float u0 = gesture.iconCell[0] * cellSize;
    float v0 = gesture.iconCell[1] * cellSize;
    // y grows upwards on screen while v grows downwards in the atlas.
    return {x - half, y + half, x + half, y - half, u0, v0, u0 + cellSize, v0 + cellSize};
}

} // namespace

ControlledOverlay::ControlledOverlay(ControlledCharacter* character) : character(character)
{
    // The overlay draws with its own render settings member, which lives exactly as long as the
    // overlay.
    SetRenderSettings(&renderSettings);
}

bool ControlledOverlay::IsType(std::u16string_view typeName) const
{
    return typeName == u"ControlledOverlay" || IEntity::IsType(typeName);
}

void ControlledOverlay::ProjectAnchor(Gesture& gesture, const Matrix4& viewProjection, float& x,
                                      float& y)
{
    // The offset lies in the icon entity's space, through its helper first when one is named;
    // without an icon entity the offset is itself a world point.
    Vector3 point = gesture.iconOffset;
    if (gesture.iconEntity)
    {
        if (gesture.iconHelper)
            point = Toolbox::Entities::Base::Matrices::TransformPoint(
                point, gesture.iconEntity->GetHelperMatrix(*gesture.iconHelper).Widened());
        point = Toolbox::Entities::Base::Matrices::TransformPoint(
            point, gesture.iconEntity->GetWorldMatrix());
    }
    const auto& m = viewProjection.m;
    float clip[4];
    // Row vector times matrix, matching the view-times-projection order in Update.
    for (int column = 0; column < 4; ++column)
        clip[column] =
            point.x * m[0][column] + point.y * m[1][column] + point.z * m[2][column] + m[3][column];
    x = clip[0];
    y = clip[1];
    // Divides only for points in front (z above 0) with a nonzero w: clip (2, 1, 5, 4) gives (0.5,
    // 0.25); a point behind the camera keeps its undivided clip x and y.
    if (clip[2] > 0.0f && clip[3] != 0.0f)
    {
        x /= clip[3];
        y /= clip[3];
    }
}

void ControlledOverlay::Update(FrameInfo* frameInfo)
{
    Toolbox::Entities::Base::World* world = frameInfo ? frameInfo->GetWorld() : nullptr;
    // Before the first Render `aspect` is 0, and the icons stay where they are.
    if (!world || !world->GetViewpoint() || aspect == 0.0f || !character)
        return;
    Matrix4 viewProjection = world->GetLastView() * world->GetLastProjection();
    IconMotion::Step(character->GetControl(), aspect, frameInfo->GetFrameTime(),
                     [&](Gesture& gesture)
                     {
                         IconMotion::ScreenPoint point;
                         ProjectAnchor(gesture, viewProjection, point.x, point.y);
                         return point;
                     });
}

void ControlledOverlay::BeginRender(Toolbox::Entities::Base::RenderContext*) {}

void ControlledOverlay::EndRender(Toolbox::Entities::Base::RenderContext*) {}

void ControlledOverlay::Render(Toolbox::Entities::Base::RenderContext* context)
{
    Korvane::Graphical::GraphicalManager* graphics = ScreenDrawing::Graphics();
    Toolbox::Entities::Base::ResourceMan* resources =
        character ? character->GetResourceMan() : nullptr;
    // An early return here leaves `aspect` unchanged for the following Update.
    if (!context || !graphics || !resources)
        return;
    Toolbox::Graphical::StreamingVertexBuffer* quads = resources->GetStreamingVertexBuffer();
    if (!quads || quads->GetState() != Korvane::Resources::Resource::Loaded)
        return;
    aspect = context->aspect;

    // Only icons of positive size are drawn; with none, the device transforms are left as they
    // were.
    std::vector<const Gesture*> visible;
    for (const auto& gesture : character->GetControl().GetGestures())
        if (gesture->iconSize > 0.0f)
            visible.push_back(gesture.get());
    if (visible.empty())
        return;

    if (Korvane::GPU::Device* device = context->GetDevice())
    {
        // Identity world, a view from z = −1 looking at the origin, and an orthographic box
        // matching the screen's aspect, so quad coordinates map straight to the screen.
        device->SetTransform(Korvane::GPU::TransformType::World, Matrix4::Identity());
        device->SetTransform(
            Korvane::GPU::TransformType::View,
            Toolbox::Entities::Base::Matrices::LookAt({0, 0, -1}, {0, 0, 0}, {0, 1, 0}));
        device->SetTransform(
            Korvane::GPU::TransformType::Projection,
            Toolbox::Entities::Base::Matrices::Orthographic(-aspect, aspect, -1, 1, -1, 1));
    }
    // A material's Bind sets its own blending: each pass binds first, then sets its own.
    auto passStates = [&](std::uint32_t operation, std::uint32_t source, std::uint32_t destination)
    {
        graphics->SetState(ClientState::ColourVertex, 1);
        graphics->SetState(ClientState::Lighting, 0);
        graphics->SetState(ClientState::AlphaBlendEnable, 1);
        graphics->SetState(ClientState::DepthTestEnable, 1);
        graphics->SetState(ClientState::DepthWriteEnable, 1);
        graphics->SetState(ClientState::CullMode, 3);
        graphics->SetState(ClientState::BlendOperation, operation);
        graphics->SetState(ClientState::SourceBlend, source);
        graphics->SetState(ClientState::DestinationBlend, destination);
        // The texture's alpha drives the blending of every pass.
        graphics->SetSamplerState(ClientState::AlphaArgument1, TextureAlpha);
    };
    float cellSize = character->GetControl().GetIconCellSize();

    // Shadow: slightly outwards from the centre, by the icon's size.
    if (Toolbox::Entities::Base::Material* shadow = character->GetIconShadowMaterial())
    {
        shadow->Bind(context);
        passStates(BlendAdd, BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha);
        graphics->SetVertexDeclaration(Korvane::Graphical::Layouts::PositionTexcoord);
        for (const Gesture* gesture : visible)
        {
            // The centre moves outwards with size: an icon of size 2 at (0.5, 0) has its shadow
            // centred at 0.55.
            Quad quad = IconQuad(*gesture, cellSize, 1.0f + 0.05f * gesture->iconSize);
            ScreenDrawing::StageTexturedRectangle(*quads, quad.x0, quad.y0, quad.x1, quad.y1,
                                                  quad.u0, quad.v0, quad.u1, quad.v1);
        }
        quads->Flush();
    }

    Toolbox::Entities::Base::Material* icons = character->GetIconMaterial();
    if (!icons)
        return;
    // Darken what lies under the icon, then add the icon's light.
    icons->Bind(context);
    // Reverse subtraction leaves destination minus source times alpha, so the shade colour is
    // taken away where the icon's texture is opaque.
    passStates(BlendReverseSubtract, BlendFactor::SourceAlpha, BlendFactor::One);
    graphics->SetVertexDeclaration(Korvane::Graphical::Layouts::PositionColourTexcoord);
    // These vertices are written by hand with a colour, so the stride must match the coloured
    // vertex before Reserve hands out memory.
    quads->SetStride(sizeof(ScreenDrawing::ColouredTexturedVertex));
    for (const Gesture* gesture : visible)
    {
        Quad q = IconQuad(*gesture, cellSize, 1.0f);
        auto* vertices =
            static_cast<ScreenDrawing::ColouredTexturedVertex*>(quads->Reserve(6, true));
        // Two triangles, top-left, top-right, bottom-left and then top-right, bottom-right,
        // bottom-left, cover the quad.
        const ScreenDrawing::ColouredTexturedVertex corners[6] = {
            {q.x0, q.y0, 0, ShadeColour, q.u0, q.v0}, {q.x1, q.y0, 0, ShadeColour, q.u1, q.v0},
            {q.x0, q.y1, 0, ShadeColour, q.u0, q.v1}, {q.x1, q.y0, 0, ShadeColour, q.u1, q.v0},
            {q.x1, q.y1, 0, ShadeColour, q.u1, q.v1}, {q.x0, q.y1, 0, ShadeColour, q.u0, q.v1}};
        std::copy(std::begin(corners), std::end(corners), vertices);
    }
    quads->Flush();

    // Adds the icon's texture over the darkened area, weighted by its alpha.
    passStates(BlendAdd, BlendFactor::SourceAlpha, BlendFactor::One);
    graphics->SetVertexDeclaration(Korvane::Graphical::Layouts::PositionTexcoord);
    for (const Gesture* gesture : visible)
    {
        Quad quad = IconQuad(*gesture, cellSize, 1.0f);
        ScreenDrawing::StageTexturedRectangle(*quads, quad.x0, quad.y0, quad.x1, quad.y1, quad.u0,
                                              quad.v0, quad.u1, quad.v1);
    }
    quads->Flush();
    // Leaves the blend operation on addition, so later drawing does not run with reverse
    // subtraction.
    graphics->SetState(ClientState::BlendOperation, BlendAdd);
}

} // namespace Corvel::Worlds
