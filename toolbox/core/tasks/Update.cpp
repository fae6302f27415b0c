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
    environment->AdvanceFrameTime();
    if (environment->IsClosing() && environment->RenderInterfaceCount() == 0)
    {
        Korvane::Core::Root::Get()->Quit().Post();
        AddFollower(new Shutdown(), Group());
        return;
    }
    AddFollower(new Render(), Group());
}

} // namespace Toolbox::Core::Tasks
