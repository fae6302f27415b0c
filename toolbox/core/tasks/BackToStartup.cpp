#include "toolbox/core/tasks/BackToStartup.h"

#include "core/Root.h"
#include "core/debug/Exception.h"
#include "core/tasks/TaskManager.h"
#include "gui/surfaces/Desktop.h"
#include "io/VirtualFileMan.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/ui/OpeningMenu.h"

namespace Toolbox::Core::Tasks
{

void BackToStartup::Run()
{
    UnloadWorld();
    ReturnToStart();
}

void BackToStartup::UnloadWorld()
{
    Environment* environment = Environment::Current();
    Entities::Base::World* world = environment ? environment->GetWorld() : nullptr;
    if (!world)
        return;
    // The world fades out, releases its scenes and waits for its resources in its own
    // frames; once deinitialised it leaves the environment's list and deletes itself
    // after that frame's walk, clearing the environment's pointer. Meanwhile this task
    // lends its thread to the task manager, so loads and unloads still in flight finish.
    world->RequestExit(true);
    Korvane::Core::TaskManager* tasks = Korvane::Core::Root::Get()->GetTaskManager();
    while (environment->GetWorld() == world)
    {
        tasks->RunOne();
        if (tasks->HasError())
            throw tasks->TakeError();
    }
}

void BackToStartup::ReturnToStart()
{
    // The editor's opening menu, then the common login menu.
    Environment* environment = Environment::Current();
    // Like the style sheets, an opening menu the program does not ship is left out.
    Korvane::Core::VirtualFileMan* files = Korvane::Core::Root::Get()->GetFileMan();
    Skein::Surfaces::Desktop* desktop = environment->GetDesktop();
    if (desktop && files && files->Exists(u"./data/ui/Editor Opening Menu.xml"))
        new UI::OpeningMenu(desktop, u"./data/ui/Editor Opening Menu.xml", u"OpeningMenu");
    if (CommonMenuManager* menus = environment->GetCommonMenuManager())
        menus->OpenLoginMenu();
}

} // namespace Toolbox::Core::Tasks
