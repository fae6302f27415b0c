/*
 * Builds the game's launch settings as a KeyValues tree, then runs the program through the engine
 * root, whose launch receives those settings, a launch interface and the startup task.
 */
#include "game/GameLaunch.h"

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "game/tasks/LaunchInterface.h"
#include "game/tasks/Startup.h"

namespace Corvel
{

std::unique_ptr<Korvane::Collections::KeyValues> BuildLaunchSettings()
{
    auto settings = std::make_unique<Korvane::Collections::KeyValues>("Settings");
    settings->SetString("Game/Title", "Corvelle 1.0.0");
    settings->SetString("Game/Name", "Corvelle 1.0.0");
    settings->SetInt("Graphical/Resolution/Width", 400);
    settings->SetInt("Graphical/Resolution/Height", 600);
    settings->SetInt("Graphical/Resolution/Full Screen", 0);
    settings->SetWString("Profiles/Directory", u"./user");
    settings->SetWString("Language/Directory", u"./language");
    settings->SetWString("Fonts/Default Folder", u"./language");
    return settings;
}

int RunGame()
{
    // The settings tree belongs to the lambda and is destroyed when the lambda returns, so Launch
    // only borrows it; the interface and task are passed as new objects.
    return Korvane::Core::Root::RunProgram(GameTitle, [] {
        std::unique_ptr<Korvane::Collections::KeyValues> settings = BuildLaunchSettings();
        Korvane::Core::Root::Get()->Launch(settings.get(), new Tasks::LaunchInterface(), new Tasks::Startup());
    });
}

} // namespace Corvel
