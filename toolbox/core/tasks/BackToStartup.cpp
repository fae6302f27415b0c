#include "toolbox/core/tasks/BackToStartup.h"

#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"

namespace Toolbox::Core::Tasks
{

void BackToStartup::Run()
{
    UnloadWorld();
    ReturnToStart();
}

void BackToStartup::UnloadWorld()
{
    // Worlds arrive with the world framework, and with them their unload: the scenes
    // unloaded while this task runs other tasks, then the world's teardown and deletion.
    // Until then no world is ever shown and there is nothing to unload.
}

void BackToStartup::ReturnToStart()
{
    // The opening menu joins with the menus.
    if (CommonMenuManager* menus = Environment::Current()->GetCommonMenuManager())
        menus->OpenLoginMenu();
}

} // namespace Toolbox::Core::Tasks
