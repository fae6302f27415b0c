/*
 * Adjusts the framework's opening menu for the game. When loaded, it opens the in-game settings
 * menu through the environment's common menu manager and then runs the base class's loading.
 * Starting the world queues a StartWorld task in the environment's frame group instead of running
 * it at once.
 */
#include "game/gui/OpeningMenu.h"

#include "core/Root.h"
#include "core/tasks/TaskManager.h"
#include "game/tasks/StartMenu.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"

namespace Corvel::GUI
{

void OpeningMenu::Loaded()
{
    Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
    if (Toolbox::Core::CommonMenuManager* menus = environment ? environment->GetCommonMenuManager() : nullptr)
        menus->OpenSettingsMenu();
    Toolbox::UI::OpeningMenu::Loaded();
}

void OpeningMenu::StartWorld()
{
    Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
    Korvane::Core::TaskManager* tasks = Korvane::Core::Root::Get()->GetTaskManager();
    // Nothing is queued without an environment or a task manager.
    if (environment && tasks)
        tasks->Add(new Tasks::StartWorld, &environment->GetFrameGroup());
}

} // namespace Corvel::GUI
