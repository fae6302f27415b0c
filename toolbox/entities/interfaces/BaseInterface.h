#pragma once
// What every interface object handed to entities offers: the scene concerned and the
// world. Neither is owned.

namespace Toolbox::Entities::Base
{
class Scene;
class World;
class ResourceMan;
} // namespace Toolbox::Entities::Base

namespace Toolbox::Entities::Interfaces
{

class BaseInterface
{
public:
    BaseInterface() = default;
    BaseInterface(Base::Scene* scene, Base::World* world) : scene(scene), world(world) {}
    virtual ~BaseInterface() = default;

    virtual Base::Scene* GetScene() const { return scene; }
    virtual Base::World* GetWorld() const { return world; }

    Base::Scene* scene = nullptr;
    Base::World* world = nullptr;
};

} // namespace Toolbox::Entities::Interfaces
