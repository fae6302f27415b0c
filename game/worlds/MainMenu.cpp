#include "game/worlds/MainMenu.h"

#include "game/worlds/MainMenuState.h"

namespace Corvel::Worlds::MainMenu
{

void Open(bool, const std::shared_ptr<MainMenuState>&)
{
    // The menu classes arrive with the framework's menu base.
}

} // namespace Corvel::Worlds::MainMenu
