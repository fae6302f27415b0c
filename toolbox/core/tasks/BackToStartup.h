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
    // Asks the environment's world to exit and runs other tasks until it has unloaded its
    // scenes, deinitialised and deleted itself (the environment then shows no world).
    virtual void UnloadWorld();
    // The opening menu and the common login menu.
    virtual void ReturnToStart();
};

} // namespace Toolbox::Core::Tasks
