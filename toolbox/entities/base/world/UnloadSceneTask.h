#pragma once
// Unloads one scene on a worker thread (the world queues it in the resource manager's
// unloading group when the scene's last reference goes), then deletes it.

#include "core/tasks/Task.h"

namespace Toolbox::Entities::Base
{

class Scene;
class World;

class UnloadSceneTask : public Korvane::Tasks::Task
{
public:
    UnloadSceneTask(World* world, Scene* scene) : world(world), scene(scene) {}
    void Run() override;

private:
    World* world;
    Scene* scene;
};

} // namespace Toolbox::Entities::Base
