/*
 * Glow sprite entity drawn at the origin of its world matrix. It appears either in the scene as a
 * camera-facing square ("notPost" set to "true") or in the post pass as a screen-space square
 * sized by the glare's projected size. LoadXml reads the material path, size, power, colour and
 * mode; LoadResources fetches the material once, and UnloadResources or the destructor releases
 * it. Both render paths place the sprite, set common states and bind the material through
 * PrepareSpriteStates, then write two triangles into the shared streaming buffer.
 */
#include "toolbox/entities/common/Glare.h"

#include "core/resources/Resource.h"
#include "io/XmlNode.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/VertexLayouts.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/resources/Material.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/common/ScreenDrawing.h"
#include "toolbox/entities/common/SharedRenderSettings.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/graphical/StreamingVertexBuffer.h"

#include <algorithm>
#include <cmath>

namespace Toolbox::Entities::Common
{

using Base::Vector3;
using Korvane::Graphical::ClientState;
using Vertex = ScreenDrawing::ColouredTexturedVertex;

namespace
{

// Namespace-scope EntityFactory for Glare under the name "Glare".
Base::Technical::EntityFactory<Glare> factory(u"Glare");

// Keeps w so callers can divide by it and test it.
struct Vector4
{
    float x, y, z, w;
};

// The point (p, 1) × M with its w.
Vector4 Transform(const Vector3& point, const Base::Matrix4& matrix)
{
    // Row-vector convention: the fourth row carries the translation.
    const auto& m = matrix.m;
    return {point.x * m[0][0] + point.y * m[1][0] + point.z * m[2][0] + m[3][0],
            point.x * m[0][1] + point.y * m[1][1] + point.z * m[2][1] + m[3][1],
            point.x * m[0][2] + point.y * m[1][2] + point.z * m[2][2] + m[3][2],
            point.x * m[0][3] + point.y * m[1][3] + point.z * m[2][3] + m[3][3]};
}

} // namespace

Glare::Glare() = default;

Glare::~Glare()
{
    // Releases the reference still held when UnloadResources did not run.
    if (material)
        material->Release();
}

bool Glare::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values)
{
    // Glare handles no events of its own.
    return IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void Glare::Initialise(LoadingInterface* loading)
{
    // Without a resource manager, quads stays null and nothing is drawn.
    if (loading && loading->resourceMan)
        quads = loading->resourceMan->GetStreamingVertexBuffer();
}

void Glare::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    XmlNode* own = EntityValues::FindChild(element, u"Glare");
    if (const std::u16string* path = own ? own->GetAttribute(u"material") : nullptr)
        materialPath = *path;
    // Both default to 0, and a size or power of 0 draws nothing.
    size = EntityValues::FloatAttribute(own, u"size", 0.0f);
    power = EntityValues::FloatAttribute(own, u"power", 0.0f);
    // The top byte is forced to FF. Example: "FF8000" gives 0xFFFF8000.
    colour = std::uint32_t(EntityValues::NumeralAttribute(own, u"colour", 16, 0)) | 0xFF000000u;
    const std::u16string* notPost = own ? own->GetAttribute(u"notPost") : nullptr;
    // Only the exact text "true" selects scene drawing; anything else draws in the post pass.
    inScene = notPost && *notPost == u"true";
    if (inScene)
        SetRenderSettings(SharedRenderSettings::Opaque());
    else
        SetRenderSettings(&post);
}

void Glare::LoadResources(LoadingInterface* loading)
{
    // Fetched once, while a path is set and no material is held.
    if (materialPath && !material && loading && loading->resourceMan)
        material = loading->resourceMan->GetMaterial(*materialPath, loading->backgroundLoad);
}

void Glare::SceneActivated()
{
    if (!material)
        return;
    // The Acquire is paired with a Release straight away.
    material->Acquire(true);
    material->Release();
}

void Glare::UnloadResources(LoadingInterface*)
{
    if (material)
        material->Release();
    // Null, so the destructor does not release again and LoadResources may fetch afresh.
    material = nullptr;
}

void Glare::BeginRender(Base::RenderContext*) {}

void Glare::EndRender(Base::RenderContext*) {}

void Glare::Render(Base::RenderContext* context)
{
    if (inScene)
        RenderInScene(context);
    else
        RenderOnScreen(context);
}

std::optional<Glare::SceneSprite> Glare::PlaceInScene(const Base::RenderContext& context)
{
    if (size == 0.0f || power == 0.0f)
        return std::nullopt;
    Vector3 centre = Base::Matrices::TransformPoint({}, GetWorldMatrix());
    Vector3 toLight = centre - context.cameraPosition;
    // Right is perpendicular to the view direction and the camera's up, and up is perpendicular to
    // the view direction and right, so the square faces the camera.
    Vector3 right = Vector3::Cross(toLight, context.cameraUp).Normalised();
    Vector3 up = Vector3::Cross(toLight, right).Normalised();
    // Half side = size × power / 2. Example: size 2 and power 3 give 3, a square 6 units across.
    float half = size * power * 0.5f;
    return SceneSprite{centre, right * half, up * half};
}

std::optional<Glare::ScreenSprite> Glare::PlaceOnScreen(const Base::RenderContext& context)
{
    if (size == 0.0f || power == 0.0f)
        return std::nullopt;
    Vector3 centre = Base::Matrices::TransformPoint({}, GetWorldMatrix());
    Vector3 halfUp = context.cameraUp * (size / 2.0f);
    Vector4 a = Transform(centre - halfUp, context.viewProjection);
    Vector4 b = Transform(centre + halfUp, context.viewProjection);
    // Either end at or behind the near side (z ≤ 0), or with w 0, cancels the sprite.
    if (a.z <= 0.0f || a.w == 0.0f || b.z <= 0.0f || b.w == 0.0f)
        return std::nullopt;
    Vector3 projectedA{a.x / a.w, a.y / a.w, a.z / a.w};
    Vector3 projectedB{b.x / b.w, b.y / b.w, b.z / b.w};
    // Projected length of the glare's height, times power. Example: ends 0.1 apart and power 2
    // give a half side of 0.2.
    float halfSide = (projectedA - projectedB).Length() * power;
    Vector4 p = Transform(centre, context.viewProjection);
    if (p.z <= 0.0f || p.w <= 0.0f)
        return std::nullopt;
    float cx = p.x / p.w, cy = p.y / p.w;
    float aspect = context.aspect != 0.0f ? context.aspect : 1.0f;
    // The horizontal extent is divided by the aspect so the square stays square on screen.
    // Example: aspect 16/9 and half side 0.2 give a horizontal half of 0.1125.
    return ScreenSprite{cx - halfSide / aspect, cy - halfSide, cx + halfSide / aspect, cy + halfSide};
}

bool Glare::PrepareSpriteStates(Base::RenderContext* context)
{
    Korvane::Graphical::GraphicalManager* graphics = ScreenDrawing::Graphics();
    // Without a glow material there is nothing to show.
    if (!graphics || !material || !quads || quads->GetState() != Korvane::Resources::Resource::Loaded)
        return false;
    // Common states are set first and the material is bound last.
    graphics->SetVertexDeclaration(Korvane::Graphical::Layouts::PositionColourTexcoord);
    graphics->SetState(ClientState::ColourVertex, 1);
    graphics->SetState(ClientState::AlphaBlendEnable, 1);
    graphics->SetState(ClientState::Lighting, 0);
    graphics->SetState(ClientState::CullMode, 3);
    material->Bind(context);
    return true;
}

void Glare::RenderInScene(Base::RenderContext* context)
{
    if (!context)
        return;
    std::optional<SceneSprite> sprite = PlaceInScene(*context);
    if (!sprite || !PrepareSpriteStates(context))
        return;
    const Vector3 &p = sprite->centre, &r = sprite->right, &s = sprite->up;
    auto vertex = [&](const Vector3& at, float u, float v) { return Vertex{at.x, at.y, at.z, colour, u, v}; };
    // Two triangles: top-left, top-right, bottom-left, then top-right, bottom-right, bottom-left,
    // with v 1 at the top.
    const Vertex vertices[6] = {vertex(p - r + s, 0, 1), vertex(p + r + s, 1, 1), vertex(p - r - s, 0, 0),
                                vertex(p + r + s, 1, 1), vertex(p + r - s, 1, 0), vertex(p - r - s, 0, 0)};
    // The sprite is placed in world coordinates: the entity's own matrix is not applied.
    if (Korvane::GPU::Device* device = context->GetDevice())
        device->SetTransform(Korvane::GPU::TransformType::World, context->GetSceneMatrix());
    // The stride is set to this vertex layout before the six vertices are reserved and copied in.
    quads->SetStride(sizeof(Vertex));
    std::copy(std::begin(vertices), std::end(vertices), static_cast<Vertex*>(quads->Reserve(6, true)));
    quads->Flush();
}

void Glare::RenderOnScreen(Base::RenderContext* context)
{
    if (!context)
        return;
    std::optional<ScreenSprite> sprite = PlaceOnScreen(*context);
    Korvane::Graphical::GraphicalManager* graphics = ScreenDrawing::Graphics();
    if (!sprite || !graphics || !PrepareSpriteStates(context))
        return;
    // Depth test and write are turned off only on this path, so scene depth never hides the screen
    // sprite.
    graphics->SetState(ClientState::DepthTestEnable, 0);
    graphics->SetState(ClientState::DepthWriteEnable, 0);
    // Identity transforms: the corners are already in projected coordinates.
    ScreenDrawing::SetIdentityTransforms(context);
    const float x0 = sprite->x0, y0 = sprite->y0, x1 = sprite->x1, y1 = sprite->y1;
    const Vertex vertices[6] = {{x0, y0, 0, colour, 0, 1}, {x1, y0, 0, colour, 1, 1}, {x0, y1, 0, colour, 0, 0},
                                {x1, y0, 0, colour, 1, 1}, {x1, y1, 0, colour, 1, 0}, {x0, y1, 0, colour, 0, 0}};
    quads->SetStride(sizeof(Vertex));
    std::copy(std::begin(vertices), std::end(vertices), static_cast<Vertex*>(quads->Reserve(6, true)));
    quads->Flush();
}

bool Glare::IsType(std::u16string_view typeName) const
{
    return typeName == u"Glare" || IEntity::IsType(typeName);
}

} // namespace Toolbox::Entities::Common
