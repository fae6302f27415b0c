/*
 * Closes the current environment, ending the frame cycle.
 */
#include "toolbox/core/tasks/Shutdown.h"

#include "toolbox/core/Environment.h"

namespace Toolbox::Core::Tasks
{

void Shutdown::Run()
{
    Environment::Current()->Close();
}

} // namespace Toolbox::Core::Tasks
