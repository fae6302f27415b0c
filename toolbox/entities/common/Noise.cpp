/*
 * Draws a full-screen grain texture over the viewport in the post pass. Initialise installs the
 * post render settings and takes a streaming vertex buffer, LoadXml records the material path and
 * inset, and LoadResources loads the material. Render sets blending and screen-space transforms,
 * binds the material, picks a fresh random texture window and draws one rectangle covering the
 * viewport minus the inset.
 */
#include "toolbox/entities/common/Noise.h"

#include "core/Random.h"
#include "core/resources/Resource.h"
#include "io/XmlNode.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/VertexLayouts.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/resources/Material.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/common/ScreenDrawing.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/graphical/StreamingVertexBuffer.h"

namespace Toolbox::Entities::Common
{

using Korvane::Graphical::ClientState;

namespace
{
Base::Technical::EntityFactory<Noise> factory(u"Noise");
}

Noise::Noise() = default;

Noise::~Noise()
{
    // Normally released by UnloadResources.
    if (material)
        material->Release();
}

bool Noise::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values)
{
    // No events of its own; everything goes to the base entity.
    return IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void Noise::Initialise(LoadingInterface* loading)
{
    // The post settings object is a member, so it lives as long as the entity does.
    SetRenderSettings(&post);
    if (loading && loading->resourceMan)
        quads = loading->resourceMan->GetStreamingVertexBuffer();
}

void Noise::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    XmlNode* own = EntityValues::FindChild(element, u"Noise");
    if (const std::u16string* path = own ? own->GetAttribute(u"material") : nullptr)
        materialPath = *path;
    // A missing "inset" gives 0, a rectangle covering the whole viewport.
    inset = std::int32_t(EntityValues::NumeralAttribute(own, u"inset", 10, 0));
}

void Noise::LoadResources(LoadingInterface* loading)
{
    if (materialPath && !material && loading && loading->resourceMan)
        material = loading->resourceMan->GetMaterial(*materialPath, loading->backgroundLoad);
}

void Noise::SceneActivated()
{
    if (!material)
        return;
    material->Acquire(true);
    material->Release();
}

void Noise::UnloadResources(LoadingInterface*)
{
    if (material)
        material->Release();
    material = nullptr;
}

// Nothing happens per update: the offset changes in Render, once for each rendered frame.
void Noise::ScheduledUpdate(FrameInfo*) {}

void Noise::BeginRender(Base::RenderContext*) {}

void Noise::EndRender(Base::RenderContext*) {}

Noise::TextureWindow Noise::NextTextureWindow(float width, float height)
{
    TextureWindow window;
    // Each call takes two new random values, so consecutive frames show the grain at different
    // offsets.
    window.u = float(Korvane::Core::Random()) / 32767.0f;
    window.v = float(Korvane::Core::Random()) / 32767.0f;
    // One texture repeat per 128 pixels: a 1280×720 viewport gives a window 10 wide and 5.625
    // high.
    window.width = width / TilePixels;
    window.height = height / TilePixels;
    return window;
}

void Noise::Render(Base::RenderContext* context)
{
    Korvane::Graphical::GraphicalManager* graphics = ScreenDrawing::Graphics();
    // Without a material there is no grain to show.
    if (!material || !quads || quads->GetState() != Korvane::Resources::Resource::Loaded || !graphics || !context)
        return;
    // Vertex colours are off and depth test and depth write are off, so the grain is not tinted
    // per vertex and is never hidden by depth.
    graphics->SetState(ClientState::ColourVertex, 0);
    graphics->SetState(ClientState::AlphaBlendEnable, 1);
    graphics->SetState(ClientState::Lighting, 1);
    graphics->SetState(ClientState::DepthTestEnable, 0);
    graphics->SetState(ClientState::DepthWriteEnable, 0);
    graphics->SetState(ClientState::CullMode, 3);
    // The vertices below are in pixels and are turned into device coordinates by the pixel
    // projection.
    ScreenDrawing::SetPixelTransforms(context);
    graphics->SetVertexDeclaration(Korvane::Graphical::Layouts::PositionTexcoord);
    material->Bind(context);
    // Point sampling keeps the grain crisp whatever filter the material asked for.
    graphics->SetSamplerState(ClientState::MinFilter, 2);
    graphics->SetSamplerState(ClientState::MagFilter, 2);

    float width = float(context->viewportWidth), height = float(context->viewportHeight);
    float x0 = float(inset), y0 = x0;
    // With a 1280×720 viewport and inset 4 the rectangle runs from (4, 4) to (1275.999, 715.999).
    float x1 = width - 0.001f - float(inset), y1 = height - 0.001f - float(inset);
    TextureWindow window = NextTextureWindow(width, height);
    ScreenDrawing::StageTexturedRectangle(*quads, x0, y0, x1, y1, window.u, window.v, window.u + window.width,
                                          window.v + window.height);
    // StageTexturedRectangle does not flush, so the staged rectangle is sent here.
    quads->Flush();
}

bool Noise::IsType(std::u16string_view typeName) const
{
    return typeName == u"Noise" || IEntity::IsType(typeName);
}

} // namespace Toolbox::Entities::Common
