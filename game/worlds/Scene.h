#pragma once
// The game's scene class: the game world creates its scenes with it. It behaves exactly
// as the framework's scene; it exists so that the game has its own place for scene
// behaviour without touching the framework.

#include "toolbox/entities/base/world/Scene.h"

namespace Corvel::Worlds
{

class Scene : public Toolbox::Entities::Base::Scene
{
public:
    using Toolbox::Entities::Base::Scene::Scene;
};

} // namespace Corvel::Worlds
