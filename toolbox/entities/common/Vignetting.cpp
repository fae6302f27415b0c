/*
 * Draws a multiplied full-viewport overlay and an optional outline in the post pass. LoadXml reads
 * the material path and outline colour. LoadResources fetches the material and keeps the resource
 * manager for rendering. SceneActivated and UnloadResources handle the material's reference.
 * Render draws both parts through the manager's streaming vertex buffer.
 */
#include "toolbox/entities/common/Vignetting.h"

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
#include "toolbox/entities/common/SharedRenderSettings.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/graphical/StreamingVertexBuffer.h"

#include <algorithm>

namespace Toolbox::Entities::Common
{

using Korvane::Graphical::ClientState;
namespace BlendFactor = Korvane::Graphical::BlendFactor;

namespace
{
Base::Technical::EntityFactory<Vignetting> factory(u"Vignetting");
}

Vignetting::Vignetting() = default;

Vignetting::~Vignetting()
{
    // This drops the reference taken in LoadResources. UnloadResources nulls the pointer, so it is
    // never released twice.
    if (overlay)
        overlay->Release();
}

void Vignetting::LoadXml(XmlNode* element, LoadingInterface*)
{
    SetRenderSettings(SharedRenderSettings::VignettingPost());
    XmlNode* own = EntityValues::FindChild(element, u"Vignetting");
    XmlNode* overlayElement = EntityValues::FindChild(own, u"Overlay");
    if (const std::u16string* path = overlayElement ? overlayElement->GetAttribute(u"material") : nullptr)
        overlayPath = *path;
    XmlNode* outline = EntityValues::FindChild(own, u"Outline");
    // The colour is read as base 10. A missing "Outline" element or attribute gives 0, which turns
    // the outline off.
    outlineColour = std::uint32_t(EntityValues::NumeralAttribute(outline, u"colour", 10, 0));
}

void Vignetting::LoadResources(LoadingInterface* loading)
{
    resourceMan = loading ? loading->resourceMan : nullptr;
    // resourceMan is non-null only when loading was non-null, so loading is safe to dereference
    // here. The material is fetched only while none is held.
    if (overlayPath && !overlay && resourceMan)
        overlay = resourceMan->GetMaterial(*overlayPath, loading->backgroundLoad);
}

void Vignetting::SceneActivated()
{
    // Without an overlay there is nothing to move into the foreground.
    if (!overlay)
        return;
    // Taking a foreground reference and dropping it at once leaves the count unchanged.
    overlay->Acquire(true);
    overlay->Release();
}

void Vignetting::UnloadResources(LoadingInterface*)
{
    if (overlay)
        overlay->Release();
    overlay = nullptr;
}

void Vignetting::BeginRender(Base::RenderContext*) {}

void Vignetting::EndRender(Base::RenderContext*) {}

void Vignetting::Render(Base::RenderContext* context)
{
    Korvane::Graphical::GraphicalManager* graphics = ScreenDrawing::Graphics();
    if ((!overlay && outlineColour == 0) || !graphics || !context || !resourceMan)
        return;
    Graphical::StreamingVertexBuffer* quads = resourceMan->GetStreamingVertexBuffer();
    // While the shared vertex buffer is still loading, this frame is skipped and the next Render
    // tries again.
    if (!quads || quads->GetState() != Korvane::Resources::Resource::Loaded)
        return;
    // Depth test and depth writes are off, so the scene's depth cannot hide the screen-space quad
    // and lines.
    graphics->SetState(ClientState::DepthTestEnable, 0);
    graphics->SetState(ClientState::DepthWriteEnable, 0);
    ScreenDrawing::SetPixelTransforms(context);
    float x0 = 0.0f, y0 = 0.0f;
    // The far edges sit 0.999 inside the viewport size, so a 1280×720 viewport gives x1 = 1279.001
    // and y1 = 719.001, within the last pixel column and row.
    float x1 = float(context->viewportWidth) - 0.999f, y1 = float(context->viewportHeight) - 0.999f;

    if (overlay)
    {
        graphics->SetState(ClientState::ColourVertex, 0);
        graphics->SetState(ClientState::AlphaBlendEnable, 1);
        graphics->SetState(ClientState::Lighting, 0);
        graphics->SetState(ClientState::BlendOperation, 1);
        // A source factor of destination colour and a destination factor of zero make each pixel
        // the overlay times the picture beneath it.
        graphics->SetState(ClientState::SourceBlend, BlendFactor::DestinationColour);
        graphics->SetState(ClientState::DestinationBlend, BlendFactor::Zero);
        graphics->SetState(ClientState::CullMode, 3);
        graphics->SetVertexDeclaration(Korvane::Graphical::Layouts::PositionTexcoord);
        ScreenDrawing::StageTexturedRectangle(*quads, x0, y0, x1, y1, 0.0f, 1.0f, 1.0f, 0.0f);
        // The rectangle is staged before the material is bound. Flush then draws it with that
        // binding.
        overlay->Bind(context);
        quads->Flush();
    }

    if (outlineColour != 0)
    {
        graphics->SetState(ClientState::ColourVertex, 1);
        graphics->SetState(ClientState::AlphaBlendEnable, 0);
        graphics->SetState(ClientState::Lighting, 0);
        // Texture stage 0 is cleared so the lines take only their vertex colour.
        graphics->SetTexture(0, nullptr);
        graphics->SetVertexDeclaration(Korvane::Graphical::Layouts::PositionColour);
        // The stride is switched because the same buffer may just have carried textured vertices.
        quads->SetStride(sizeof(ScreenDrawing::ColouredVertex));
        auto* vertices = static_cast<ScreenDrawing::ColouredVertex*>(quads->Reserve(8, false));
        const std::uint32_t c = outlineColour;
        // The vertices come in pairs, one segment per edge: top, right, bottom, left.
        const ScreenDrawing::ColouredVertex lines[8] = {{x0, y0, 0, c}, {x1, y0, 0, c}, {x1, y0, 0, c},
                                                        {x1, y1, 0, c}, {x1, y1, 0, c}, {x0, y1, 0, c},
                                                        {x0, y1, 0, c}, {x0, y0, 0, c}};
        std::copy(std::begin(lines), std::end(lines), vertices);
        quads->Flush();
    }
}

bool Vignetting::IsType(std::u16string_view typeName) const
{
    return typeName == u"Vignetting" || IEntity::IsType(typeName);
}

} // namespace Toolbox::Entities::Common
