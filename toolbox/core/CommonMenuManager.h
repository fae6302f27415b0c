#pragma once
// The menus every game on the framework shares: the login menu, the settings menu and
// the technical settings menu, each open at most once. Opening a menu that is open does
// nothing; opening creates it on the environment's desktop from its layout (root surface
// "UserMenu"). Closing asks the menu to animate out and remove itself, and forgets it; a
// menu that closes by itself is forgotten when it goes (Forget). A game replaces the
// opening slots with its own menu classes (CreateLoginMenu and its siblings).

#include "core/threading/CriticalSection.h"

#include <string_view>

namespace Skein::Surfaces
{
class Surface;
}

namespace Toolbox::UI
{
class Menu;
}

namespace Toolbox::Core
{

class CommonMenuManager
{
public:
    virtual ~CommonMenuManager() = default;

    // "./data/ui/Users Menu.xml", root surface "UserMenu".
    virtual void OpenLoginMenu();
    virtual void CloseLoginMenu();
    // "./data/ui/Settings Menu.xml", root surface "UserMenu".
    virtual void OpenSettingsMenu();
    virtual void CloseSettingsMenu();
    // "./data/ui/Technical Menu.xml", root surface "UserMenu".
    virtual void OpenTechnicalMenu();
    virtual void CloseTechnicalMenu();

    bool IsLoginMenuOpen();
    bool IsSettingsMenuOpen();
    bool IsTechnicalMenuOpen();
    UI::Menu* GetLoginMenu();
    UI::Menu* GetSettingsMenu();
    UI::Menu* GetTechnicalMenu();

    // A menu that is going away: every pointer to it is dropped.
    void Forget(UI::Menu* menu);
    // The surface the menus open on (null: the current environment's desktop).
    void SetMenuParent(Skein::Surfaces::Surface* parent);

protected:
    // The menus made by the opening slots, on `parent` (the desktop).
    virtual UI::Menu* CreateLoginMenu(Skein::Surfaces::Surface* parent);
    virtual UI::Menu* CreateSettingsMenu(Skein::Surfaces::Surface* parent);
    virtual UI::Menu* CreateTechnicalMenu(Skein::Surfaces::Surface* parent);
    // Makes the menu unless one is open (nothing without a desktop or without `layout`).
    void OpenMenu(UI::Menu*& menu, UI::Menu* (CommonMenuManager::*create)(Skein::Surfaces::Surface*),
                  std::u16string_view layout);
    // Asks an open menu to close and forgets it.
    void CloseMenu(UI::Menu*& menu);

    Korvane::Threads::CriticalSection lock;
    UI::Menu* loginMenu = nullptr;
    UI::Menu* settingsMenu = nullptr;
    UI::Menu* technicalMenu = nullptr;
    Skein::Surfaces::Surface* menuParent = nullptr;
};

} // namespace Toolbox::Core
