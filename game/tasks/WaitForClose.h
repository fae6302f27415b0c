#pragma once
// The game's first task for as long as the frame tasks do not exist: it keeps the
// program running until the user asks to close it, then posts the root's Quit, which
// ends the main loop. It blocks one worker while it waits (on a condition variable, at
// no cost), and listens from its construction on, so a close request that comes before
// the task runs is not lost.

#include "core/events/Listener.h"
#include "core/tasks/Task.h"

#include <condition_variable>
#include <mutex>

namespace Corvel::Tasks
{

class WaitForClose : public Korvane::Tasks::Task
{
public:
    WaitForClose();
    void Run() override;

private:
    void OnCloseRequested(Korvane::Events::Event* event, Korvane::Collections::KeyValues* payload);

    std::mutex lock;
    std::condition_variable closeSignal;
    bool closeRequested = false;
    Korvane::Events::SmartTypeListener<WaitForClose> closeListener{this, &WaitForClose::OnCloseRequested};
};

} // namespace Corvel::Tasks
