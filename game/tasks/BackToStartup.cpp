/*
 * Returns the window to the start screen's size by editing the root settings, then reopens the
 * login menu.
 */
#include "game/tasks/BackToStartup.h"

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"

namespace Corvel::Tasks
{

void BackToStartup::ReturnToStart()
{
    Korvane::Collections::KeyValues edits("Settings");
    edits.SetInt("Graphical/Resolution/Window Width", StartWidth);
    edits.SetInt("Graphical/Resolution/Window Height", StartHeight);
    edits.SetInt("Graphical/Resolution/Full Screen", 0);
    // The three settings go to the root together as one "Settings" batch.
    Korvane::Core::Root::Get()->EditSettings(edits);
    // The login menu opens only when a common menu manager exists.
    if (Toolbox::Core::CommonMenuManager* menus = Toolbox::Core::Environment::Current()->GetCommonMenuManager())
        menus->OpenLoginMenu();
}

} // namespace Corvel::Tasks
