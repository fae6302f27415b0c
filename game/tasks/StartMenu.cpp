/*
 * Holds the two steps into play. StartMenu opens the settings menu, reads the profile's developer
 * extension, then either builds the developer's opening menu or runs StartWorld inline. StartWorld
 * links the entity types, hands a new World to the environment and initialises it.
 */
#include "game/tasks/StartMenu.h"

#include "core/Root.h"
#include "core/debug/Assert.h"
#include "game/entities/GameEntities.h"
#include "game/gui/OpeningMenu.h"
#include "game/worlds/World.h"
#include "gui/surfaces/Desktop.h"
#include "io/profiles/DevExtension.h"
#include "io/profiles/Profile.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"
#include "toolbox/entities/common/CommonEntities.h"

namespace Corvel::Tasks
{

void StartMenu::Run()
{
    Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
    if (Toolbox::Core::CommonMenuManager* menus = environment->GetCommonMenuManager())
        menus->OpenSettingsMenu();

    Korvane::Core::Profile* profiles = Korvane::Core::Root::Get()->GetProfiles();
    auto* developer = profiles ? static_cast<Korvane::Core::Profiles::DevExtension*>(profiles->FindExtension("Developer"))
                               : nullptr;
    // The extension is dereferenced just below, so its absence fails an assertion.
    if (!developer)
        Korvane::Debug::FailAssertion("Tasks", __LINE__, "dvExtension");

    if (developer->isInDeveloperMode)
    {
        // The menu lives on the desktop and deletes itself when it closes.
        new GUI::OpeningMenu(environment->GetDesktop(), u"./data/ui/Editor Opening Menu.xml", u"OpeningMenu");
        return;
    }
    // Outside developer mode a temporary StartWorld runs inline rather than being queued.
    StartWorld().Run();
}

void StartWorld::Run()
{
    Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
    // An existing world is left in place and not replaced.
    if (!environment || environment->GetWorld())
        return;
    // The scenes create their entities by type name.
    Toolbox::Entities::Common::CommonEntities::Link();
    Worlds::GameEntities::Link();
    auto* world = new Worlds::World;
    // The world is the environment's before Initialise runs.
    environment->SetWorld(world);
    world->Initialise();
}

} // namespace Corvel::Tasks
