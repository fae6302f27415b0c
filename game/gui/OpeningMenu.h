#pragma once
// The developer's opening menu in the game: the common menus are shown while it is open,
// and "Play" starts the game's world (from the studio logo) instead of a plain one.

#include "toolbox/ui/OpeningMenu.h"

namespace Corvel::GUI
{

class OpeningMenu : public Toolbox::UI::OpeningMenu
{
public:
    using Toolbox::UI::OpeningMenu::OpeningMenu;

    void Loaded() override;

protected:
    void StartWorld() override;
};

} // namespace Corvel::GUI
