#pragma once
// Returns from play to the start screen: the world is unloaded and deleted, then the
// start menus open again. A game overrides ReturnToStart.

#include "core/tasks/Task.h"

namespace Toolbox::Core::Tasks
{

class BackToStartup : public Korvane::Tasks::Task
{
public:
    // UnloadWorld, then ReturnToStart.
    void Run() override;
    // Unloads the environment's world, runs other tasks meanwhile, and deletes it.
    virtual void UnloadWorld();
    // The opening menu and the common login menu.
    virtual void ReturnToStart();
};

} // namespace Toolbox::Core::Tasks
