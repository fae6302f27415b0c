#pragma once
// One frame's update: measures the frame time, then either queues the frame's Render or,
// when the program is closing and nothing is left to draw, posts the root's Quit and
// queues Shutdown. Followers run in the task's own group (the frame group).

#include "core/tasks/Task.h"

namespace Toolbox::Core::Tasks
{

class Update : public Korvane::Tasks::Task
{
public:
    void Run() override;
};

} // namespace Toolbox::Core::Tasks
