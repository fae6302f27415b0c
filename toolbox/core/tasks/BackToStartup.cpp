#include "toolbox/core/tasks/BackToStartup.h"

#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"
#include "core/Root.h"
#include "io/VirtualFileMan.h"
#include "gui/surfaces/Desktop.h"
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
    // Worlds arrive with the world framework, and with them their unload: the scenes
    // unloaded while this task runs other tasks, then the world's teardown and deletion.
    // Until then no world is ever shown and there is nothing to unload.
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
