#pragma once
// The game's first task: the framework's startup with the game's changes. The start
// screen is cleared to the game's fixed dark colour, and the first menu is the login
// menu of the common menu manager. Profiles carry the game's own flags ("Corvelle")
// beside the framework's four extensions.

#include "toolbox/core/tasks/Startup.h"

#include <cstdint>

namespace Corvel::Tasks
{

class Startup : public Toolbox::Core::Tasks::Startup
{
public:
    // Opaque dark brown-grey.
    static constexpr std::uint32_t ClearColour = 0xFF211917;

    Startup() : Toolbox::Core::Tasks::Startup(false) {}

    void OpenFirstMenu() override;
    // The framework's environment with the game's common menus.
    void CreateEnvironment() override;
    void RegisterProfileExtensions() override;
    void CreateRenderColours() override;
};

} // namespace Corvel::Tasks
