#pragma once
// The game's pause menu: the framework's (its "ButtonResume" resumes) with the way back
// to the main menu. A press of "ButtonMainMenu" sets the main-menu request, which the
// game world takes (read and cleared) in its input step; every other event goes to the
// base menu.
//
// Threads: the request is set on the GUI's update thread and taken on the world's frame.

#include "toolbox/entities/base/ui/WorldPauseMenu.h"

#include <atomic>

namespace Corvel::Worlds::UI
{

class WorldPauseMenu : public Toolbox::Entities::Base::UI::WorldPauseMenu
{
public:
    static constexpr std::u16string_view MainMenuButton = u"ButtonMainMenu";

    using Toolbox::Entities::Base::UI::WorldPauseMenu::WorldPauseMenu;

    // The base's, and listening to "ButtonMainMenu".
    void Loaded() override;
    void HandleEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                     Korvane::Collections::KeyValues* values) override;
    // Read and clear.
    virtual bool TakeMainMenuRequest(); // 12

private:
    std::atomic<bool> mainMenuRequested{false};
};

} // namespace Corvel::Worlds::UI
