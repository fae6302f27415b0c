#pragma once
// One frame's drawing (Environment::DrawFrame), or a still step that draws nothing, then
// the next Update. At most one Update or Render of the chain exists at a time.

#include "core/tasks/Task.h"

namespace Toolbox::Core::Tasks
{

class Render : public Korvane::Tasks::Task
{
public:
    explicit Render(bool still = false) : still(still) {}
    void Run() override;

private:
    bool still;
};

} // namespace Toolbox::Core::Tasks
