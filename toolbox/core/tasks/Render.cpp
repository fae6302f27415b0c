/*
 * Draws one frame or a still step, then queues the next Update in this task's group.
 */
#include "toolbox/core/tasks/Render.h"

#include "toolbox/core/Environment.h"
#include "toolbox/core/tasks/Update.h"

namespace Toolbox::Core::Tasks
{

void Render::Run()
{
    Environment::Current()->DrawFrame(still);
    AddFollower(new Update(), Group());
}

} // namespace Toolbox::Core::Tasks
