#pragma once
// Handed to entities while their scene loads (LoadXml, LoadResources, Initialise) and
// unloads (UnloadResources). `backgroundLoad` is true when the scene was not yet active
// when its loading began: resource requests then go to the preload group.

#include "toolbox/entities/interfaces/BaseInterface.h"

namespace Toolbox::Entities::Interfaces
{

class LoadingInterface : public BaseInterface
{
public:
    LoadingInterface() = default;
    LoadingInterface(Base::Scene* scene, Base::World* world, Base::ResourceMan* resourceMan,
                     bool backgroundLoad)
        : BaseInterface(scene, world), resourceMan(resourceMan), backgroundLoad(backgroundLoad)
    {
    }

    Base::ResourceMan* resourceMan = nullptr;
    bool backgroundLoad = true;
};

} // namespace Toolbox::Entities::Interfaces
