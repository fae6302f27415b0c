/*
 * Builds the core half of the engine root: a never-deleted singleton holding live and pending
 * settings, seeded random numbers, a task manager stopped by Quit, and settings edits from any
 * thread.
 */
#include "core/Root.h"

#include "core/Clock.h"
#include "core/Random.h"
#include "core/collections/KeyValues.h"
#include "core/tasks/TaskManager.h"

namespace Korvane::Core
{

Root* Root::Get()
{
    static Root* root = new Root();
    return root;
}

Root::Root()
    : settings(std::make_unique<Collections::KeyValues>("Settings")),
      editedSettings(std::make_unique<Collections::KeyValues>("Settings"))
{
    settings->SetString("Game/Title", "Nightfold");
    SeedRandom(MillisecondsSinceStart());
}

void Root::CreateTaskManager(int workerCount)
{
    taskManager = std::make_unique<TaskManager>(&quit, workerCount);
    launched = false;
}

void Root::EditSettings(const Collections::KeyValues& edits)
{
    {
        Threads::Guard guard(settingsLock);
        editedSettings->Merge(edits, true);
        settingsChanged = true;
    }
    // Taken only after the settings lock is released, so here the two locks are never held
    // together.
    std::lock_guard<std::mutex> guard(wakeLock);
    if (wakeMainThread)
        wakeMainThread();
}

} // namespace Korvane::Core
