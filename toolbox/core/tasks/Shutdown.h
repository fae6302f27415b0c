#pragma once
// The frame cycle's last task: closes the current environment.

#include "core/tasks/Task.h"

namespace Toolbox::Core::Tasks
{

class Shutdown : public Korvane::Tasks::Task
{
public:
    void Run() override;
};

} // namespace Toolbox::Core::Tasks
