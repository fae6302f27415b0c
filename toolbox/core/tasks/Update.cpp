#include "toolbox/core/tasks/Update.h"

#include "core/Root.h"
#include "toolbox/core/Environment.h"
#include "toolbox/core/tasks/Render.h"
#include "toolbox/core/tasks/Shutdown.h"

namespace Toolbox::Core::Tasks
{

void Update::Run()
{
    Environment* environment = Environment::Current();
    // A still screen waits here for a change instead of presenting the same picture.
    bool still = environment->WaitWhileStill();
    environment->AdvanceFrameTime();
    if (environment->IsClosing() && environment->RenderInterfaceCount() == 0)
    {
        Korvane::Core::Root::Get()->Quit().Post();
        AddFollower(new Shutdown(), Group());
        return;
    }
    AddFollower(new Render(still), Group());
}

} // namespace Toolbox::Core::Tasks
