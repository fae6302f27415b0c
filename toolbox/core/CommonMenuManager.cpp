/*
 * Runs the shared menus through one manager lock. Each Open and Close entry point hands its own
 * menu slot to OpenMenu or CloseMenu, and OpenMenu also gets a creation slot and a layout path.
 * OpenMenu fills an empty slot only when the file manager has the layout and a parent surface can
 * be found. Forget clears any slot that still points at a menu going away by itself. Every read
 * and write of the slots and of menuParent takes that same lock.
 */
#include "toolbox/core/CommonMenuManager.h"

#include "core/Root.h"
#include "io/VirtualFileMan.h"
#include "gui/surfaces/Desktop.h"
#include "toolbox/core/Environment.h"
#include "toolbox/ui/LoginMenu.h"
#include "toolbox/ui/TechnicalSettings.h"
#include "toolbox/ui/UserMenu.h"

namespace Toolbox::Core
{

using Korvane::Threads::Guard;

UI::Menu* CommonMenuManager::CreateLoginMenu(Skein::Surfaces::Surface* parent)
{
    return new UI::LoginMenu(parent, u"./data/ui/Users Menu.xml", u"UserMenu");
}

UI::Menu* CommonMenuManager::CreateSettingsMenu(Skein::Surfaces::Surface* parent)
{
    return new UI::UserMenu(parent, u"./data/ui/Settings Menu.xml", u"UserMenu");
}

UI::Menu* CommonMenuManager::CreateTechnicalMenu(Skein::Surfaces::Surface* parent)
{
    return new UI::TechnicalSettings(parent, u"./data/ui/Technical Menu.xml", u"UserMenu");
}

void CommonMenuManager::OpenMenu(UI::Menu*& menu, UI::Menu* (CommonMenuManager::*create)(Skein::Surfaces::Surface*),
                                 std::u16string_view layout)
{
    Guard guard(lock);
    // Like the style sheets, a menu whose layout the program does not ship is left out
    // (a program without a file manager has none); a shipped layout must load.
    Korvane::Core::VirtualFileMan* files = Korvane::Core::Root::Get()->GetFileMan();
    // Any one of these ends the call with nothing made: the slot already holds a menu, there is no
    // file manager, or the layout is absent.
    if (menu || !files || !files->Exists(layout))
        return;
    // SetMenuParent's surface comes first. If none was set, the current environment's desktop is
    // used, and with no environment the menu is not opened.
    Skein::Surfaces::Surface* parent = menuParent;
    if (!parent)
    {
        Environment* environment = Environment::Current();
        parent = environment ? environment->GetDesktop() : nullptr;
    }
    if (!parent)
        return;
    // The member pointer calls through the virtual table, so a subclass's Create override runs. It
    // runs under the lock.
    menu = (this->*create)(parent);
}

void CommonMenuManager::SetMenuParent(Skein::Surfaces::Surface* parent)
{
    Guard guard(lock);
    menuParent = parent;
}

void CommonMenuManager::OpenLoginMenu()
{
    OpenMenu(loginMenu, &CommonMenuManager::CreateLoginMenu, u"./data/ui/Users Menu.xml");
}

void CommonMenuManager::CloseLoginMenu()
{
    CloseMenu(loginMenu);
}

void CommonMenuManager::OpenSettingsMenu()
{
    OpenMenu(settingsMenu, &CommonMenuManager::CreateSettingsMenu, u"./data/ui/Settings Menu.xml");
}

void CommonMenuManager::CloseSettingsMenu()
{
    CloseMenu(settingsMenu);
}

void CommonMenuManager::OpenTechnicalMenu()
{
    OpenMenu(technicalMenu, &CommonMenuManager::CreateTechnicalMenu, u"./data/ui/Technical Menu.xml");
}

void CommonMenuManager::CloseTechnicalMenu()
{
    CloseMenu(technicalMenu);
}

bool CommonMenuManager::IsLoginMenuOpen()
{
    Guard guard(lock);
    return loginMenu != nullptr;
}

bool CommonMenuManager::IsSettingsMenuOpen()
{
    Guard guard(lock);
    return settingsMenu != nullptr;
}

bool CommonMenuManager::IsTechnicalMenuOpen()
{
    Guard guard(lock);
    return technicalMenu != nullptr;
}

UI::Menu* CommonMenuManager::GetLoginMenu()
{
    Guard guard(lock);
    return loginMenu;
}

UI::Menu* CommonMenuManager::GetSettingsMenu()
{
    Guard guard(lock);
    return settingsMenu;
}

UI::Menu* CommonMenuManager::GetTechnicalMenu()
{
    Guard guard(lock);
    return technicalMenu;
}

void CommonMenuManager::Forget(UI::Menu* menu)
{
    Guard guard(lock);
    // If several slots hold the same menu, each one is cleared. A null argument changes nothing.
    for (UI::Menu** held : {&loginMenu, &settingsMenu, &technicalMenu})
        if (*held == menu)
            *held = nullptr;
}

void CommonMenuManager::CloseMenu(UI::Menu*& menu)
{
    // The request is made under the manager's lock, so the menu cannot go meanwhile (a
    // menu going away waits for the lock in Forget); it takes no lock of the menu's.
    Guard guard(lock);
    if (!menu)
        return;
    menu->RequestClose();
    // The slot is emptied at once, so IsLoginMenuOpen and its siblings report false while the menu
    // may still be animating out, and a new Open makes a fresh menu.
    menu = nullptr;
}

} // namespace Toolbox::Core
