#include "core/resources/Resource.h"

#include "core/Root.h"
#include "core/debug/Assert.h"
#include "core/debug/Exception.h"
#include "core/tasks/TaskManager.h"

#include <atomic>
#include <mutex>

namespace Korvane::Resources
{

namespace
{

Core::TaskManager& RootTasks()
{
    Core::TaskManager* manager = Core::Root::Get()->GetTaskManager();
    KORVANE_ASSERT(manager);
    return *manager;
}

// The bookkeeping after a step may only throw engine exceptions; anything else becomes
// one, so the task manager reports it like every other task error.
template <typename Body> void ChangingState(Body body)
{
    try
    {
        body();
    }
    catch (Debug::Exception*)
    {
        throw;
    }
    catch (...)
    {
        throw new Debug::Exception(u"Unknown error changing load state of Resource.");
    }
}

// Starts at 1, so that a remembered count of 0 never matches.
std::atomic<std::uint64_t> changes{1};

// Counts a change when the state differs from `before`; called under the resource's lock,
// after the change.
void CountIfChanged(Resource::State before, Resource::State after)
{
    if (before != after)
        Resource::CountChange();
}

} // namespace

std::uint64_t Resource::ChangeCount()
{
    return changes.load(std::memory_order_acquire);
}

void Resource::CountChange()
{
    changes.fetch_add(1, std::memory_order_acq_rel);
}

Resource::~Resource()
{
    delete error;
}

Resource::State Resource::GetState()
{
    Threads::Guard guard(lock);
    return state;
}

Debug::Exception* Resource::GetError()
{
    Threads::Guard guard(lock);
    return error;
}

bool Resource::IsUnloadedOrFailed()
{
    Threads::Guard guard(lock);
    return state == Unloaded || state == Failed;
}

bool Resource::BeforeDelete(Tasks::Task*)
{
    return false;
}

Tasks::Task* Resource::CreateLoadTask()
{
    return new ResourceLoadTask(this);
}

Tasks::Task* Resource::CreateUnloadTask()
{
    return new ResourceUnloadTask(this);
}

void Resource::StoreError(Debug::Exception* exception)
{
    delete error;
    error = exception;
}

void Resource::DeleteLocked(Lock& guard, Tasks::Task* task)
{
    // Nothing else refers to a resource that is being deleted: its owner released it and
    // no task of it is left, so the lock can be left before the object goes.
    guard.unlock();
    BeforeDelete(task);
    delete this;
}

void Resource::RequestLoad(Tasks::PriorityGroup* group, Resource* resource)
{
    if (!resource)
        return;
    resource->OnRequestLoad();
    Threads::Guard guard(resource->lock);
    State before = resource->state;
    if (resource->pendingTask)
        RootTasks().Requeue(resource->pendingTask, group);
    switch (resource->state)
    {
    case Unloaded:
    {
        Tasks::Task* task = resource->CreateLoadTask();
        resource->pendingTask = task;
        resource->state = Loading;
        RootTasks().Add(task, group, false);
        break;
    }
    case Unloading:
        resource->state = Loading; // the running or pending unload chains a load
        break;
    default:
        break;
    }
    CountIfChanged(before, resource->state);
}

void Resource::RequestUnload(Tasks::PriorityGroup* group, Resource* resource)
{
    if (!resource)
        return;
    resource->OnRequestUnload();
    Threads::Guard guard(resource->lock);
    State before = resource->state;
    if (resource->pendingTask)
        RootTasks().Requeue(resource->pendingTask, group);
    switch (resource->state)
    {
    case Loading:
        resource->state = Unloading; // the running or pending load chains an unload
        break;
    case Loaded:
    {
        Tasks::Task* task = resource->CreateUnloadTask();
        resource->pendingTask = task;
        resource->state = Unloading;
        RootTasks().Add(task, group, false);
        break;
    }
    default:
        break;
    }
    CountIfChanged(before, resource->state);
}

void Resource::Release(Resource* resource, Tasks::PriorityGroup* group)
{
    if (!resource)
        return;
    resource->OnRelease();
    Lock guard(resource->lock);
    if (resource->state == Unloaded || resource->state == Failed)
    {
        // An idle resource (a failed one holds no task and no data either) goes at once.
        // BeforeDelete runs without the lock: it lets bookkeeping that takes its own lock
        // before a resource's forget this one. Whoever asked for it meanwhile has been
        // answered by then, so the state is checked again before the delete.
        guard.unlock();
        resource->BeforeDelete(nullptr);
        guard.lock();
        if (resource->state == Unloaded || resource->state == Failed)
        {
            guard.unlock();
            delete resource;
            return;
        }
    }
    State before = resource->state;
    switch (resource->state)
    {
    case Loaded:
    {
        Tasks::Task* task = resource->CreateUnloadTask();
        resource->pendingTask = task;
        resource->state = Releasing;
        RootTasks().Add(task, group, false);
        break;
    }
    case Loading:
    case Unloading:
        resource->state = Releasing;
        break;
    default:
        break;
    }
    CountIfChanged(before, resource->state);
}

void Resource::Reload(Resource* resource)
{
    RequestUnload(nullptr, resource);
    RequestLoad(nullptr, resource);
}

void Resource::FinishLoadStep(Tasks::Task* task, std::int32_t result, Debug::Exception* caught)
{
    Lock guard(lock);
    State before = state;
    if (caught)
    {
        StoreError(caught);
        if (state == Releasing)
            task->AddFollower(CreateUnloadTask(), task->Group()); // frees what was made, then deletes
        else
            state = Failed;
    }
    else
    {
        switch (state)
        {
        case Loading:
            if (result == 1)
                task->AddFollower(CreateLoadTask(), task->Group());
            else
                state = Loaded;
            break;
        case Unloading:
        case Releasing:
            task->AddFollower(CreateUnloadTask(), task->Group());
            break;
        case Failed:
            break;
        default:
            StoreError(new Debug::Exception(u"Invalid load state."));
            state = Failed;
            break;
        }
    }
    CountIfChanged(before, state);
    AfterStep();
}

void Resource::FinishUnloadStep(Tasks::Task* task, std::int32_t result, Debug::Exception* caught)
{
    Lock guard(lock);
    State before = state;
    if (caught)
    {
        if (state == Releasing)
        {
            // Nobody is left to read the error of a released resource.
            delete caught;
            DeleteLocked(guard, task);
            return;
        }
        StoreError(caught);
        state = Failed;
    }
    else
    {
        switch (state)
        {
        case Loading:
            task->AddFollower(CreateLoadTask(), task->Group());
            break;
        case Unloading:
            if (result == 1)
                task->AddFollower(CreateUnloadTask(), task->Group());
            else
                state = Unloaded;
            break;
        case Releasing:
            if (result == 1)
            {
                // Finish unloading before the object goes, or its data would leak.
                task->AddFollower(CreateUnloadTask(), task->Group());
                break;
            }
            DeleteLocked(guard, task);
            return;
        default:
            break;
        }
    }
    CountIfChanged(before, state);
    AfterStep();
}

void Resource::RunStep(Tasks::Task* task, bool loading)
{
    {
        Threads::Guard guard(lock);
        pendingTask = nullptr;
    }
    std::int32_t result = 0;
    Debug::Exception* caught = nullptr;
    try
    {
        result = loading ? LoadStep(task) : UnloadStep(task);
        if (result == 0)
            OnStepDone();
    }
    catch (Debug::Exception* exception)
    {
        caught = exception;
    }
    ChangingState(
        [&]
        {
            if (loading)
                FinishLoadStep(task, result, caught);
            else
                FinishUnloadStep(task, result, caught);
        });
}

void Resource::ResourceLoadTask::Step()
{
    resource->RunStep(this, true);
}

void Resource::ResourceUnloadTask::Step()
{
    resource->RunStep(this, false);
}

} // namespace Korvane::Resources
