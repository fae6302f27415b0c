#pragma once
// One frame's drawing (Environment::DrawFrame), then the next Update. At most one Update
// or Render of the chain exists at a time.

#include "core/tasks/Task.h"

namespace Toolbox::Core::Tasks
{

class Render : public Korvane::Tasks::Task
{
public:
    void Run() override;
};

} // namespace Toolbox::Core::Tasks
