#pragma once
// The game's common menus: the framework's three, each replaced by the game's version
// (the login menu that leads into play, the in-game settings menu, the technical
// settings with the subtitle switch and the first start's shape). Closing is the
// framework's.

#include "toolbox/core/CommonMenuManager.h"

namespace Corvel::Tasks
{

class CommonMenuManager : public Toolbox::Core::CommonMenuManager
{
protected:
    Toolbox::UI::Menu* CreateLoginMenu(Skein::Surfaces::Surface* parent) override;
    Toolbox::UI::Menu* CreateSettingsMenu(Skein::Surfaces::Surface* parent) override;
    Toolbox::UI::Menu* CreateTechnicalMenu(Skein::Surfaces::Surface* parent) override;
};

} // namespace Corvel::Tasks
