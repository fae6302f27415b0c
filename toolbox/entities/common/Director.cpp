/*
 * Registers a factory under "Director" and routes the "SwitchCamera" event to a name lookup in the
 * scene captured at Initialise. The found entity is cast to a viewpoint and handed to the scene as
 * its current one. Without a scene, every switch does nothing.
 */
#include "toolbox/entities/common/Director.h"

#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/interfaces/IViewpoint.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"

namespace Toolbox::Entities::Common
{

namespace
{
// Lets scene files create this class by type name.
Base::Technical::EntityFactory<Director> factory(u"Director");
}

bool Director::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values)
{
    // Built once on first use; names it lacks fall through to the base handler.
    static const Base::EventTable<Director> table{{"SwitchCamera", &Director::OnSwitchCamera}};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void Director::Initialise(LoadingInterface* loading)
{
    SetRenderSettings(GetPlainRenderSettings());
    // A null loading interface leaves the scene null.
    scene = loading ? loading->GetScene() : nullptr;
}

void Director::LoadResources(LoadingInterface*) {}

void Director::ScheduledUpdate(FrameInfo*) {}

bool Director::IsType(std::u16string_view typeName) const
{
    return typeName == u"Director" || IEntity::IsType(typeName);
}

void Director::OnSwitchCamera(FrameInfo*, IEntity*, KeyValues* values)
{
    SetCameraByName(EntityValues::Text(values, "Camera").value_or(std::u16string()));
}

void Director::SetCamera(Interfaces::IViewpoint* viewpoint)
{
    if (scene)
        scene->SetCurrentViewpoint(viewpoint);
}

void Director::SetCameraByName(const std::u16string& name)
{
    IEntity* found = scene ? scene->FindByName(Base::OptionalWString(name)) : nullptr;
    // An entity that exists but is not a viewpoint also clears the scene's viewpoint.
    SetCamera(dynamic_cast<Interfaces::IViewpoint*>(found));
}

} // namespace Toolbox::Entities::Common
