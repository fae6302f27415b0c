#pragma once
// The menus every game on the framework shares: the login menu, the settings menu and
// the technical settings menu, each open at most once. Opening a menu that is open does
// nothing; closing asks the menu to animate out and remove itself, and forgets it.
//
// The menus themselves are built on the GUI library; until it exists the manager keeps
// the bookkeeping only and opens nothing. A game replaces the opening slots with its own
// menu classes.

#include "core/threading/CriticalSection.h"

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

protected:
    // Asks an open menu to close and forgets it.
    void CloseMenu(UI::Menu*& menu);

    Korvane::Threads::CriticalSection lock;
    UI::Menu* loginMenu = nullptr;
    UI::Menu* settingsMenu = nullptr;
    UI::Menu* technicalMenu = nullptr;
};

} // namespace Toolbox::Core
