/*
 * Adds a main-menu request to the framework's pause menu. Loaded subscribes to the main-menu
 * button's presses, and HandleEvent turns a press into an atomic flag. TakeMainMenuRequest reads
 * and clears the flag in one step, so several presses before a take come out as one request.
 */
#include "game/worlds/ui/WorldPauseMenu.h"

#include "gui/surfaces/Surface.h"

namespace Corvel::Worlds::UI
{

void WorldPauseMenu::Loaded()
{
    Toolbox::Entities::Base::UI::WorldPauseMenu::Loaded();
    if (Skein::Surfaces::Surface* button = FindPart(MainMenuButton))
        Listen(button, u"OnPressed");
}

void WorldPauseMenu::HandleEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                                 Korvane::Collections::KeyValues* values)
{
    if (sender && sender->GetName() == MainMenuButton)
    {
        if (type == u"OnPressed")
            mainMenuRequested = true;
        // Every event from this button stops here, so the base menu never sees it.
        return;
    }
    Toolbox::Entities::Base::UI::WorldPauseMenu::HandleEvent(sender, type, values);
}

bool WorldPauseMenu::TakeMainMenuRequest()
{
    return mainMenuRequested.exchange(false);
}

} // namespace Corvel::Worlds::UI
