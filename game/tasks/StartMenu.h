#pragma once
// The step into play: the in-game settings menu opens, then either the developer's
// opening menu (developer mode) or the game's world, which starts with the studio logo.

#include "core/tasks/Task.h"

namespace Corvel::Tasks
{

class StartMenu : public Korvane::Tasks::Task
{
public:
    void Run() override;
};

} // namespace Corvel::Tasks
