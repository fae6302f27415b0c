/*
 * Defaults the title settings: Lookup creates both nodes, an empty window title copies the game
 * title's value and always ends as wide text, and resources are a plain object.
 */
#include "core/RootLaunchInterface.h"

#include "core/collections/KeyValues.h"

namespace Korvane::Core
{

void RootLaunchInterface::PrepareSettings()
{
    Collections::KeyValues* gameTitle = settings->Lookup("Game/Title", true);
    if (!gameTitle->HasValue())
        gameTitle->SetWString("", u"Nightfold Game");
    Collections::KeyValues* windowTitle = settings->Lookup("Graphical/Title", true);
    if (!windowTitle->HasValue())
        windowTitle->CopyValue(*gameTitle);
    windowTitle->ToWString();
}

std::unique_ptr<LaunchResources> RootLaunchInterface::CreateResources()
{
    return std::make_unique<LaunchResources>();
}

} // namespace Korvane::Core
