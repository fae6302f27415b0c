/*
 * Blocks the running worker until the root reports a close request, then stops listening and posts
 * Quit.
 */
#include "game/tasks/WaitForClose.h"

#include "core/Root.h"

namespace Corvel::Tasks
{

WaitForClose::WaitForClose()
{
    Korvane::Core::Root::Get()->CloseRequested().Subscribe(&closeListener);
}

void WaitForClose::Run()
{
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate rechecks the flag, so a spurious wakeup, or a request that came before the
        // wait began, is handled.
        closeSignal.wait(guard, [this] { return closeRequested; });
    }
    closeListener.Disconnect(nullptr);
    Korvane::Core::Root::Get()->Quit().Post();
}

void WaitForClose::OnCloseRequested(Korvane::Events::Event*, Korvane::Collections::KeyValues*)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        closeRequested = true;
    }
    closeSignal.notify_all();
}

} // namespace Corvel::Tasks
