#pragma once
// Loads one scene on a worker thread (the world queues it in the resource manager's
// scene-loading or preload group). A load error ends the task with the scene's "Error
// loading a scene." chain; the scene then never becomes loaded.

#include "core/tasks/Task.h"

namespace Toolbox::Entities::Base
{

class Scene;
class World;

class LoadSceneTask : public Korvane::Tasks::Task
{
public:
    LoadSceneTask(World* world, Scene* scene) : world(world), scene(scene) {}
    void Run() override;

private:
    World* world;
    Scene* scene;
};

} // namespace Toolbox::Entities::Base
