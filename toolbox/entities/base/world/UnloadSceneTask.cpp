/*
 * Unloads the scene it was handed and deletes it. `owned` is destroyed before `finished`, so the
 * world's pending-task count drops only after the scene is gone, and it drops even when Unload
 * throws.
 */
#include "toolbox/entities/base/world/UnloadSceneTask.h"

#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/World.h"

#include <memory>

namespace Toolbox::Entities::Base
{

void UnloadSceneTask::Run()
{
    struct Finished
    {
        World* world;
        ~Finished() { world->SceneTaskFinished(); }
    } finished{world};
    std::unique_ptr<Scene> owned(scene);
    owned->Unload();
}

} // namespace Toolbox::Entities::Base
