/*
 * Supplies the game's menu classes to the framework's common menu manager. Each menu is built from
 * its own layout file under ./data/ui, and all three use the root name "UserMenu".
 */
#include "game/tasks/CommonMenuManager.h"

#include "game/tasks/GameMenus.h"

namespace Corvel::Tasks
{

Toolbox::UI::Menu* CommonMenuManager::CreateLoginMenu(Skein::Surfaces::Surface* parent)
{
    return new LoginMenu(parent, u"./data/ui/Users Menu.xml", u"UserMenu");
}

Toolbox::UI::Menu* CommonMenuManager::CreateSettingsMenu(Skein::Surfaces::Surface* parent)
{
    return new UserMenu(parent, u"./data/ui/Settings Menu.xml", u"UserMenu");
}

Toolbox::UI::Menu* CommonMenuManager::CreateTechnicalMenu(Skein::Surfaces::Surface* parent)
{
    return new TechnicalSettings(parent, u"./data/ui/Technical Menu.xml", u"UserMenu");
}

} // namespace Corvel::Tasks
