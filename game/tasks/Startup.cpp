/*
 * Overrides steps of the framework's startup task. The game's common menu manager replaces the
 * framework's once the base environment exists. The game's profile extension is registered after
 * the framework's, the render colours use ClearColour, and the first menu is the login menu.
 */
#include "game/tasks/Startup.h"

#include "core/Root.h"
#include "game/tasks/CommonMenuManager.h"
#include "game/tasks/profiles/CorvelleExtension.h"
#include "io/profiles/Profile.h"

#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"
#include "toolbox/tools/RenderColours.h"

#include <memory>

namespace Corvel::Tasks
{

void Startup::OpenFirstMenu()
{
    if (Toolbox::Core::CommonMenuManager* menus = Toolbox::Core::Environment::Current()->GetCommonMenuManager())
        menus->OpenLoginMenu();
}

void Startup::CreateEnvironment()
{
    // The base runs first, so Current() returns the new environment.
    Toolbox::Core::Tasks::Startup::CreateEnvironment();
    Toolbox::Core::Environment::Current()->SetCommonMenuManager(std::make_unique<CommonMenuManager>());
}

void Startup::RegisterProfileExtensions()
{
    Toolbox::Core::Tasks::Startup::RegisterProfileExtensions();
    // Without a profile manager the extension is not registered, and StartGame would later fail
    // its assertion.
    if (Korvane::Core::Profile* profiles = Korvane::Core::Root::Get()->GetProfiles())
        profiles->RegisterExtension(Profiles::CorvelleExtension::Name, std::make_unique<Profiles::CorvelleExtension>());
}

void Startup::CreateRenderColours()
{
    // The base step is not called; the colours are made here from ClearColour alone.
    Toolbox::Core::Environment::Current()->SetRenderColours(std::make_unique<Toolbox::Tools::RenderColours>(ClearColour));
}

} // namespace Corvel::Tasks
