/*
 * One input-chain step: polls the mouse and the desktop, waits for mouse data or a frame, then
 * queues the next step in its group.
 */
#include "toolbox/core/tasks/HandleInput.h"

#include "core/Root.h"
#include "platform/input/InputManager.h"
#include "toolbox/core/Environment.h"
#include "gui/surfaces/Desktop.h"

namespace Toolbox::Core::Tasks
{

void HandleInput::Run()
{
    Environment* environment = Environment::Current();
    if (Korvane::Input::InputManager* input = Korvane::Core::Root::Get()->GetInput())
        input->PollMouse();
    // The cursor's latest position goes to the desktop's snapshot.
    if (Skein::Surfaces::Desktop* desktop = environment->GetDesktop())
        desktop->PollInput();
    if (environment->IsClosing())
        return;
    environment->WaitForInputOrFrame();
    // Checked again because a close request can arrive during the wait; the chain then ends here.
    if (environment->IsClosing())
        return;
    AddFollower(new HandleInput(), Group());
}

} // namespace Toolbox::Core::Tasks
