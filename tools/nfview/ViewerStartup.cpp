#include "tools/nfview/ViewerStartup.h"

#include "game/entities/GameEntities.h"
#include "toolbox/core/Environment.h"
#include "toolbox/entities/common/CommonEntities.h"
#include "tools/nfview/ViewerWorld.h"

namespace Corvel::Viewer
{

void ViewerStartup::OpenFirstMenu()
{
    Toolbox::Entities::Common::CommonEntities::Link();
    Corvel::Worlds::GameEntities::Link();
    // The environment's exit deletes the world (World::RequestExit with deletion).
    auto* world = new ViewerWorld(options);
    world->Initialise();
    if (Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current())
        environment->SetWorld(world);
    world->Show();
}

} // namespace Corvel::Viewer
