#include "toolbox/core/CommonMenuManager.h"

namespace Toolbox::Core
{

using Korvane::Threads::Guard;

// The menus are created on the GUI desktop from their layouts once the GUI library
// exists; until then there is no menu to open.

void CommonMenuManager::OpenLoginMenu()
{
}

void CommonMenuManager::CloseLoginMenu()
{
    CloseMenu(loginMenu);
}

void CommonMenuManager::OpenSettingsMenu()
{
}

void CommonMenuManager::CloseSettingsMenu()
{
    CloseMenu(settingsMenu);
}

void CommonMenuManager::OpenTechnicalMenu()
{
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

void CommonMenuManager::CloseMenu(UI::Menu*& menu)
{
    Guard guard(lock);
    // A menu asked to close animates out and deletes itself (a timed element with
    // period 0); the manager only forgets it.
    menu = nullptr;
}

} // namespace Toolbox::Core
