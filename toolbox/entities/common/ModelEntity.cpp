/*
 * Draws a shared renderable model with a chosen material alternative and reports its bounding box.
 * LoadXml keeps the model path and alternative, LoadResources requests the model from the resource
 * manager and separately reads the file's extents, and UnloadResources releases the model. Each
 * frame PrepareRender selects the alternative and picks the opaque or transparent settings, then
 * Render sets the depth and lighting states and draws. The "SetMaterial" event changes the
 * alternative used from then on.
 */
#include "toolbox/entities/common/ModelEntity.h"

#include "core/debug/Exception.h"
#include "io/XmlNode.h"
#include "platform/graphics/GraphicalManager.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/resources/RenderableModel.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/common/ScreenDrawing.h"
#include "toolbox/entities/common/SharedRenderSettings.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/models/GeoModel.h"
#include "toolbox/models/LoadObject.h"

#include <memory>

namespace Toolbox::Entities::Common
{

using Korvane::Graphical::ClientState;

namespace
{

Base::Technical::EntityFactory<ModelEntity> factory(u"StaticModel");

// The shared model keeps its file's data only until it is uploaded, so the entity reads
// the bounding box from the file itself while its scene loads.
std::optional<std::array<float, 6>> ReadExtents(Korvane::Core::VirtualFileMan& files, const std::u16string& path)
{
    try
    {
        // Parses the whole file a second time; the parsed object is freed when the pointer leaves
        // scope.
        std::unique_ptr<Models::IObject> object = Models::LoadObject(files, path);
        // A file that loads as something other than a GeoModel gives no extents.
        if (auto* geometry = dynamic_cast<Models::GeoModel*>(object.get()))
        {
            const Models::GeoModel::Extents& box = geometry->GetExtents();
            return std::array<float, 6>{box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ};
        }
    }
    catch (Korvane::Debug::Exception* error)
    {
        // The model resource reports the same failure; here it only means no extents.
        delete error;
    }
    return std::nullopt;
}

} // namespace

ModelEntity::ModelEntity()
{
    // Opaque until PrepareRender has looked at the model's materials.
    SetRenderSettings(SharedRenderSettings::Opaque());
}

ModelEntity::~ModelEntity()
{
    // Normally released by UnloadResources.
    if (model)
        model->Release();
}

bool ModelEntity::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values)
{
    // Built once on the first call; events not in the table go to the base entity.
    static const Base::EventTable<ModelEntity> table{{"SetMaterial", &ModelEntity::OnSetMaterial}};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void ModelEntity::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    XmlNode* own = EntityValues::FindChild(element, u"StaticModel");
    if (const std::u16string* path = own ? own->GetAttribute(u"model") : nullptr)
        modelPath = *path;
    // A missing "StaticModel" child or "material" attribute gives alternative 0.
    alternative = std::int32_t(EntityValues::NumeralAttribute(own, u"material", 10, 0));
}

void ModelEntity::LoadResources(LoadingInterface* loading)
{
    // Without a model path the entity draws nothing and counts as loaded.
    if (modelPath && !model && loading && loading->resourceMan)
    {
        model = loading->resourceMan->GetRenderableModel(*modelPath, loading->backgroundLoad);
        // Extents are read only when the model is requested; a failed read leaves them empty, and
        // GetOpaqueDrawBox then returns false.
        extents = ReadExtents(loading->resourceMan->GetFiles(), *modelPath);
    }
}

void ModelEntity::SceneActivated()
{
    if (!model)
        return;
    // Acquire(true) is balanced by the Release right after it, so only UnloadResources or the
    // destructor releases the pointer kept here.
    model->Acquire(true);
    model->Release();
}

void ModelEntity::UnloadResources(LoadingInterface*)
{
    if (model)
        model->Release();
    model = nullptr;
}

void ModelEntity::PrepareRender(FrameInfo*)
{
    if (!model)
        return;
    // The alternative must be selected before the transparency test, since the test looks at the
    // selected alternative's materials.
    model->SelectAlternative(alternative);
    if (model->HasTransparentMaterial())
        SetRenderSettings(SharedRenderSettings::Transparent());
    else
        SetRenderSettings(SharedRenderSettings::Opaque());
}

void ModelEntity::Render(Base::RenderContext* context)
{
    if (!model)
        return;
    if (Korvane::Graphical::GraphicalManager* graphics = ScreenDrawing::Graphics())
    {
        graphics->SetState(ClientState::ColourVertex, 0);
        graphics->SetState(ClientState::Lighting, 1);
        graphics->SetState(ClientState::DepthTestEnable, 1);
        graphics->SetState(ClientState::DepthWriteEnable, 1);
    }
    // Selected again right before drawing so that this entity's alternative is the one the model
    // draws with.
    model->SelectAlternative(alternative);
    model->Render(context);
}

bool ModelEntity::AreResourcesLoaded()
{
    return !model || model->IsLoaded();
}

bool ModelEntity::HaveResourcesFailed()
{
    return model && model->HasFailed();
}

bool ModelEntity::IsType(std::u16string_view typeName) const
{
    return typeName == u"StaticModel" || IEntity::IsType(typeName);
}

bool ModelEntity::GetOpaqueDrawBox(Base::Vector3& minimum, Base::Vector3& maximum)
{
    // The output vectors are left untouched when there are no extents.
    if (!extents)
        return false;
    const std::array<float, 6>& box = *extents;
    minimum = Base::Vector3{box[0], box[1], box[2]};
    maximum = Base::Vector3{box[3], box[4], box[5]};
    return true;
}

const float* ModelEntity::GetExtentsMin()
{
    return extents ? extents->data() : nullptr;
}

const float* ModelEntity::GetExtentsMax()
{
    // Skips the three minimum values, pointing at maximum x.
    return extents ? extents->data() + 3 : nullptr;
}

Korvane::Debug::Exception* ModelEntity::GetResourceError()
{
    return model ? model->GetError() : nullptr;
}

void ModelEntity::OnSetMaterial(FrameInfo*, IEntity*, KeyValues* values)
{
    // Without an "Alternative" value the current alternative is kept.
    if (std::optional<std::int32_t> value = EntityValues::Integer(values, "Alternative"))
        alternative = *value;
}

} // namespace Toolbox::Entities::Common
