/*
 * Runs once a profile is chosen. It fetches the profile's graphics and game extensions, loads the
 * "Game" text group, closes the login menu, then branches on the first-start flag. The graphics
 * settings are applied while the extension is locked. On a first start the window is fitted to the
 * screen and the technical menu opens; otherwise StartMenu is queued.
 */
#include "game/tasks/StartGame.h"

#include "core/Root.h"
#include "core/debug/Assert.h"
#include "core/tasks/TaskManager.h"
#include "game/tasks/StartMenu.h"
#include "game/tasks/profiles/CorvelleExtension.h"
#include "io/profiles/GraphicalExtension.h"
#include "io/profiles/Profile.h"
#include "platform/os/SystemMetrics.h"
#include "platform/text/LanguageDictionary.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"

namespace Corvel::Tasks
{

using Korvane::Core::Profiles::GraphicalExtension;

void StartGame::Run()
{
    Korvane::Core::Root* root = Korvane::Core::Root::Get();
    Korvane::Core::Profile* profiles = root->GetProfiles();
    // static_cast assumes the extension registered under each name has this type.
    auto* graphical = profiles ? static_cast<GraphicalExtension*>(profiles->FindExtension("Graphical")) : nullptr;
    auto* corvelle = profiles ? static_cast<Profiles::CorvelleExtension*>(
                                    profiles->FindExtension(Profiles::CorvelleExtension::Name))
                              : nullptr;
    // Both extensions are dereferenced below, so their absence fails an assertion here.
    if (!graphical)
        Korvane::Debug::FailAssertion("Tasks", __LINE__, "grExtension");
    if (!corvelle)
        Korvane::Debug::FailAssertion("Tasks", __LINE__, "cvExtension");

    if (Korvane::Text::LanguageDictionary* language = root->GetLanguage())
        language->LoadGroup(u"Game");
    Toolbox::Core::CommonMenuManager* menus = Toolbox::Core::Environment::Current()->GetCommonMenuManager();
    if (menus)
        menus->CloseLoginMenu();

    graphical->Lock();
    if (corvelle->isFirstStart)
    {
        // A window that fits the screen whatever the profile's defaults say; the player
        // settles the rest in the technical settings before play.
        graphical->windowWidth = Korvane::OS::GetSystemMetrics(Korvane::OS::SM_CXSCREEN) - FirstStartMargin;
        graphical->windowHeight = Korvane::OS::GetSystemMetrics(Korvane::OS::SM_CYSCREEN) - FirstStartMargin;
        graphical->Apply(*root);
        // Both paths unlock the extension before opening a menu or queuing a task.
        graphical->Unlock();
        if (menus)
            menus->OpenTechnicalMenu();
        return;
    }
    graphical->Apply(*root);
    graphical->Unlock();
    // StartMenu is queued immediately with no group, as the menus queue their tasks.
    root->GetTaskManager()->Add(new StartMenu, nullptr, true);
}

} // namespace Corvel::Tasks
