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

// Makes a new game world the environment's and starts it (unless a world is shown). It
// runs on a task of its own: the world waits for its menus, which the GUI builds.
class StartWorld : public Korvane::Tasks::Task
{
public:
    void Run() override;
};

} // namespace Corvel::Tasks
