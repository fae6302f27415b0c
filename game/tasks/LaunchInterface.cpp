/*
 * Fills the launch settings with the start window size of 400 by 500 and puts the pack file
 * data.nfpacked first in the list of files to mount if possible.
 */
#include "game/tasks/LaunchInterface.h"

#include "core/collections/KeyValues.h"

namespace Corvel::Tasks
{

void LaunchInterface::PrepareSettings()
{
    settings->SetInt("Graphical/Resolution/Window Width", 400);
    settings->SetInt("Graphical/Resolution/Window Height", 500);
    settings->SetWString("Files/MountIfPossible/0", u"data.nfpacked");
}

} // namespace Corvel::Tasks
