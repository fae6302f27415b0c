#include "toolbox/entities/base/world/LoadSceneTask.h"

#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/World.h"

namespace Toolbox::Entities::Base
{

void LoadSceneTask::Run()
{
    // The world counts its scene tasks so that it never finishes (and is deleted) while
    // one is still to run.
    struct Finished
    {
        World* world;
        ~Finished() { world->SceneTaskFinished(); }
    } finished{world};
    scene->Load();
}

} // namespace Toolbox::Entities::Base
