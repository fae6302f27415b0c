#pragma once
// Switches its scene's current viewpoint ("Director"): the event "SwitchCamera" names
// the entity to look through in "Camera". A name that matches no viewpoint leaves the
// scene without one, and the world renders with its default camera until the next
// switch.

#include "toolbox/entities/base/entity/IEntity.h"

namespace Toolbox::Entities::Interfaces
{
class IViewpoint;
}

namespace Toolbox::Entities::Base
{
class Scene;
}

namespace Toolbox::Entities::Common
{

class Director : public Base::IEntity
{
public:
    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    // Not rendered; remembers the scene it belongs to.
    void Initialise(LoadingInterface* loading) override;
    void LoadResources(LoadingInterface* loading) override;
    void ScheduledUpdate(FrameInfo* frameInfo) override;
    bool IsType(std::u16string_view typeName) const override;

    // "SwitchCamera" ("Camera": the name; empty when absent).
    virtual void OnSwitchCamera(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    virtual void SetCamera(Interfaces::IViewpoint* viewpoint);
    virtual void SetCameraByName(const std::u16string& name);

    Base::Scene* GetScene() const { return scene; }

private:
    Base::Scene* scene = nullptr;
};

} // namespace Toolbox::Entities::Common
