/*
 * Draws one centred square of the logo material over the scene. LoadXml reads the path and size,
 * Initialise takes the shared streaming buffer and LoadResources requests the material. Render
 * draws only once both are loaded: it places the square with Place, switches to pixel transforms,
 * and afterwards puts back the view, projection and world transforms. UnloadResources drops both,
 * so drawing needs Initialise and LoadResources to run again.
 */
#include "game/entities/NightfoldLogo.h"

#include "core/resources/Resource.h"
#include "io/XmlNode.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/VertexLayouts.h"
#include "platform/gpu/Device.h"
#include "toolbox/entities/base/Material.h"
#include "toolbox/entities/base/RenderContext.h"
#include "toolbox/entities/base/ResourceMan.h"
#include "toolbox/entities/base/technical/EntityFactory.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/common/ScreenDrawing.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/graphical/StreamingVertexBuffer.h"

#include <algorithm>

namespace Nightfold::Entities
{

using Korvane::Graphical::ClientState;
namespace ScreenDrawing = Toolbox::Entities::Common::ScreenDrawing;

namespace
{

// A namespace-scope factory object for the type name "Nightfold", the same name IsType answers to.
Toolbox::Entities::Base::Technical::EntityFactory<NightfoldLogo> factory(u"Nightfold");

} // namespace

NightfoldLogo::NightfoldLogo()
{
    SetRenderSettings(&rendable);
}

// UnloadResources nulls the pointer, so after it has run nothing is released here a second time.
NightfoldLogo::~NightfoldLogo()
{
    // Normally released by UnloadResources.
    if (material)
        material->Release();
}

void NightfoldLogo::Initialise(LoadingInterface* loading)
{
    // Without a loading interface or resource manager the buffer stays null and Render draws
    // nothing.
    if (loading && loading->resourceMan)
        vertices = loading->resourceMan->GetStreamingVertexBuffer();
}

void NightfoldLogo::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    XmlNode* own = Toolbox::Entities::Common::EntityValues::FindChild(element, u"Nightfold");
    const std::u16string* path = own ? own->GetAttribute(u"material") : nullptr;
    // A missing "Nightfold" child or "material" attribute leaves the path empty; then no material
    // is requested and Render never draws the logo.
    materialPath = path ? Toolbox::Entities::Base::OptionalWString(*path) : std::nullopt;
    size = Toolbox::Entities::Common::EntityValues::FloatAttribute(own, u"size", 0.0f);
}

void NightfoldLogo::LoadResources(LoadingInterface* loading)
{
    // The !material test keeps a repeated call from requesting the material again over the one
    // already held.
    if (materialPath && !material && loading && loading->resourceMan)
        material = loading->resourceMan->GetMaterial(*materialPath, loading->backgroundLoad);
}

void NightfoldLogo::SceneActivated()
{
    if (!material)
        return;
    // The Acquire is matched by the Release right after it, so activation adds nothing that
    // UnloadResources would have to release.
    material->Acquire(true);
    material->Release();
}

void NightfoldLogo::UnloadResources(LoadingInterface*)
{
    if (material)
        material->Release();
    material = nullptr;
    vertices = nullptr;
}

void NightfoldLogo::BeginRender(Toolbox::Entities::Base::RenderContext*) {}

void NightfoldLogo::EndRender(Toolbox::Entities::Base::RenderContext*) {}

NightfoldLogo::Square NightfoldLogo::Place(float viewportWidth, float viewportHeight) const
{
    // Example: a 1920×1080 viewport with size 0.5 gives side 540, left 690 and top 270, so the
    // square is (690, 270)–(1230, 810). Size 0 gives an empty square at the centre.
    float side = size * std::min(viewportWidth, viewportHeight);
    float left = (viewportWidth - side) * 0.5f;
    float top = (viewportHeight - side) * 0.5f;
    return {left, top, left + side, top + side};
}

void NightfoldLogo::Render(Toolbox::Entities::Base::RenderContext* context)
{
    Korvane::Graphical::GraphicalManager* graphics = ScreenDrawing::Graphics();
    // Any missing piece skips the frame before any state is touched.
    if (!context || !graphics || !material || !material->IsLoaded() || !vertices ||
        vertices->GetState() != Korvane::Resources::Resource::Loaded)
        return;
    material->Bind(context);
    graphics->SetState(ClientState::ColourVertex, 0);
    graphics->SetState(ClientState::Lighting, 1);
    graphics->SetState(ClientState::AlphaBlendEnable, 1);
    graphics->SetState(ClientState::DepthTestEnable, 0);
    graphics->SetState(ClientState::DepthWriteEnable, 0);
    graphics->SetVertexDeclaration(Korvane::Graphical::Layouts::PositionTexcoord);
    // The frame's own transforms come back afterwards for whatever the pass draws next.
    Korvane::GPU::Device* device = context->GetDevice();
    // Without a device these stay default-constructed and nothing is restored below.
    Toolbox::Entities::Base::Matrix4 view, projection;
    if (device)
    {
        view = device->GetTransform(Korvane::GPU::TransformType::View);
        projection = device->GetTransform(Korvane::GPU::TransformType::Projection);
    }
    ScreenDrawing::SetPixelTransforms(context);
    Square square = Place(float(context->viewportWidth), float(context->viewportHeight));
    ScreenDrawing::StageTexturedRectangle(*vertices, square.x0, square.y0, square.x1, square.y1, 0.0f, 0.0f, 1.0f,
                                          1.0f);
    // Flushing here draws the staged square while the pixel transforms are still set, so it has to
    // come before the transforms are put back.
    vertices->Flush();
    if (device)
    {
        device->SetTransform(Korvane::GPU::TransformType::View, view);
        device->SetTransform(Korvane::GPU::TransformType::Projection, projection);
        device->SetTransform(Korvane::GPU::TransformType::World, context->GetWorldTransform());
    }
    // Only depth test and depth write are switched back on; the other states set above are left as
    // they are.
    graphics->SetState(ClientState::DepthTestEnable, 1);
    graphics->SetState(ClientState::DepthWriteEnable, 1);
}

bool NightfoldLogo::AreResourcesLoaded()
{
    // With no material named there is nothing to wait for, so loading counts as done.
    return !material || material->IsLoaded();
}

bool NightfoldLogo::HaveResourcesFailed()
{
    return material && material->HasFailed();
}

bool NightfoldLogo::IsType(std::u16string_view typeName) const
{
    return typeName == u"Nightfold" || IEntity::IsType(typeName);
}

} // namespace Nightfold::Entities
