/*
 * Handles the resources shared by the procedural effects. Initialise takes the streaming buffer,
 * LoadResources requests the named material and UnloadResources drops both. Each frame, a
 * subclass's Render asks DrawingBuffer and UsableMaterial whether it can draw.
 */
#include "game/entities/ProceduralEffect.h"

#include "core/debug/Exception.h"
#include "core/resources/Resource.h"
#include "io/XmlNode.h"
#include "game/entities/EffectSupport.h"
#include "toolbox/entities/base/Material.h"
#include "toolbox/entities/base/ResourceMan.h"
#include "toolbox/entities/common/ScreenDrawing.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/graphical/StreamingVertexBuffer.h"

namespace Corvel::Worlds
{

ProceduralEffect::ProceduralEffect() = default;

ProceduralEffect::~ProceduralEffect()
{
    // Normally released by UnloadResources.
    if (material)
        material->Release();
}

// Without a loading interface or resource manager the buffer stays null, and DrawingBuffer returns
// null every frame.
void ProceduralEffect::Initialise(LoadingInterface* loading)
{
    if (loading && loading->resourceMan)
        vertices = loading->resourceMan->GetStreamingVertexBuffer();
}

void ProceduralEffect::LoadResources(LoadingInterface* loading)
{
    if (materialPath && !material && loading && loading->resourceMan)
        material = loading->resourceMan->GetMaterial(*materialPath, loading->backgroundLoad);
}

void ProceduralEffect::SceneActivated()
{
    if (!material)
        return;
    // The Acquire is matched by the Release right after it, so activation leaves nothing extra for
    // UnloadResources to release.
    material->Acquire(true);
    material->Release();
}

void ProceduralEffect::UnloadResources(LoadingInterface*)
{
    if (material)
        material->Release();
    // Nulling both makes the destructor skip its release, and stops drawing until the entity is
    // initialised and loaded again.
    material = nullptr;
    vertices = nullptr;
}

void ProceduralEffect::BeginRender(Toolbox::Entities::Base::RenderContext*) {}

void ProceduralEffect::EndRender(Toolbox::Entities::Base::RenderContext*) {}

bool ProceduralEffect::AreResourcesLoaded()
{
    return !material || material->IsLoaded();
}

bool ProceduralEffect::HaveResourcesFailed()
{
    return material && material->HasFailed();
}

void ProceduralEffect::ReadMaterialPath(const XmlNode* own)
{
    const std::u16string* path = own ? own->GetAttribute(u"material") : nullptr;
    // With no element or no "material" attribute the path stays empty, and LoadResources requests
    // nothing.
    materialPath = path ? Toolbox::Entities::Base::OptionalWString(*path) : std::nullopt;
}

Toolbox::Graphical::StreamingVertexBuffer* ProceduralEffect::DrawingBuffer()
{
    if (!vertices || vertices->GetState() != Korvane::Resources::Resource::Loaded ||
        !Toolbox::Entities::Common::ScreenDrawing::Graphics())
        return nullptr;
    return vertices;
}

Toolbox::Entities::Base::Material* ProceduralEffect::UsableMaterial()
{
    if (!material)
        return nullptr;
    if (material->HasFailed())
    {
        // The flag keeps a material that stays failed from being reported every frame; nothing
        // clears it.
        if (!materialFailureReported)
            EffectSupport::Report(*this, u"the material cannot be used; the effect is not drawn. " +
                                             Korvane::Debug::Exception::DescribeOrEmpty(material->GetError()));
        materialFailureReported = true;
        return nullptr;
    }
    // A material that is still loading gives null, which the subclasses' Render treats as a reason
    // to skip the frame.
    return material->IsLoaded() ? material : nullptr;
}

} // namespace Corvel::Worlds
