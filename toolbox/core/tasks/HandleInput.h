#pragma once
// The input chain: reads the mouse's buffered data into the input manager's nodes, then,
// unless the program is closing, waits until the mouse has more data or the next frame
// has been presented and queues the next HandleInput. So the mouse is read as soon as it
// has something and at least once a frame, without keeping a worker busy in between.

#include "core/tasks/Task.h"

namespace Toolbox::Core::Tasks
{

class HandleInput : public Korvane::Tasks::Task
{
public:
    void Run() override;
};

} // namespace Toolbox::Core::Tasks
