#pragma once
// The load state machine shared by everything that lives on the graphics card, in sound
// memory or is read from the data pack (GPU buffers, textures, materials, models, sound
// buffers).
//
// Load and unload requests may come from any thread at any time; they become tasks of
// the task manager. Only one load or unload task of a resource exists at once: tasks are
// created from the unloaded or loaded state, or as the follower of the step that is
// running, so steps of one resource never run side by side. A request made while a task
// is pending changes what happens after that task. A step that reports more work (1)
// queues the next step as its follower.
//
// A step that throws an engine exception leaves the resource failed, with the exception
// kept. A failed resource holds no task and nothing to unload: it counts as unloaded for
// whoever waits for unloads (device resets, the exits of the resource manager and the
// world), and releasing it deletes it at once.
//
// Lifetime: resources delete themselves. Release() deletes an idle resource at once,
// or marks a busy one so that its last task deletes it; owners never delete a resource
// themselves.

#include "core/tasks/Task.h"
#include "core/threading/CriticalSection.h"

#include <cstdint>
#include <mutex>

namespace Korvane::Debug
{
class Exception;
}

namespace Korvane::Tasks
{
class PriorityGroup;
}

namespace Korvane::Resources
{

class Resource
{
public:
    enum State : std::int32_t
    {
        Unloaded = 0,
        Loading = 1,   // a load task is queued or running, or a load follows the running unload
        Loaded = 2,
        Unloading = 3, // an unload task is queued or running, or an unload follows the running load
        Failed = 4,    // a step threw; Error() holds the exception
        Releasing = 5, // deleted when the running task ends
    };

    // Runs one load step of its resource (and queues the next one when it reports more).
    class ResourceLoadTask : public Tasks::Task
    {
    public:
        explicit ResourceLoadTask(Resource* resource) : resource(resource) {}
        void Run() override { Step(); }
        virtual void Step();
        Resource* GetResource() const { return resource; }

    private:
        Resource* resource;
    };

    // Runs one unload step of its resource; deletes a released resource at the end.
    class ResourceUnloadTask : public Tasks::Task
    {
    public:
        explicit ResourceUnloadTask(Resource* resource) : resource(resource) {}
        void Run() override { Step(); }
        virtual void Step();
        Resource* GetResource() const { return resource; }

    private:
        Resource* resource;
    };

    Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // The requests: from any thread; `group` may be null.
    static void RequestLoad(Tasks::PriorityGroup* group, Resource* resource);
    static void RequestUnload(Tasks::PriorityGroup* group, Resource* resource);
    // The owner gives the resource up: it is deleted now (unloaded or failed) or once
    // its data is unloaded.
    static void Release(Resource* resource, Tasks::PriorityGroup* group);
    static void Reload(Resource* resource);

    // A count that grows whenever any resource's state changes (after the change), and
    // whenever a holder of resources counts a change of its own (CountChange): a load
    // check that remembers the count it saw needs no new look while it is unchanged.
    static std::uint64_t ChangeCount();
    static void CountChange();

    State GetState();
    // The exception of the failed step (kept by the resource), or null.
    Debug::Exception* GetError();
    // Unloaded, or failed (which holds nothing either and never changes again).
    bool IsUnloadedOrFailed();

protected:
    // Only Release() and the resource's own last task delete a resource.
    virtual ~Resource();

    // One step of loading or unloading: 0 when done, 1 when another step is needed.
    // They run on task threads without the resource's lock.
    virtual std::int32_t LoadStep(Tasks::Task* task) = 0;
    virtual std::int32_t UnloadStep(Tasks::Task* task) = 0;
    // Called before the resource is deleted, without its lock (`task` is the unload task
    // that deletes it, or null when Release deletes it at once). Should a request come in
    // while Release calls it, the resource lives on and the task that finally deletes it
    // calls it again. The return value is not used.
    virtual bool BeforeDelete(Tasks::Task* task);
    virtual Tasks::Task* CreateLoadTask();
    virtual Tasks::Task* CreateUnloadTask();
    virtual void OnRequestLoad() {}
    // After a load or unload step that reported 0, before the state changes.
    virtual void OnStepDone() {}
    virtual void OnRequestUnload() {}
    virtual void OnRelease() {}
    virtual const char* TypeName() const { return "Resource"; }
    // After a step has changed the state, still under the resource's lock (not when the
    // step deleted the resource): lets a thread that waits for a state wake at once
    // instead of polling. Take no lock here that is ever held while taking a resource's
    // lock.
    virtual void AfterStep() {}

private:
    using Lock = std::unique_lock<Threads::CriticalSection>;

    // One load or unload step run by `task`: forgets the pending task, runs the step and
    // hands its result (or what it threw) to the matching bookkeeping, which may delete
    // the resource — nothing of it is touched afterwards.
    void RunStep(Tasks::Task* task, bool loading);
    // The bookkeeping at the end of a step, under the lock; the unload step's may delete
    // the resource.
    void FinishLoadStep(Tasks::Task* task, std::int32_t result, Debug::Exception* caught);
    void FinishUnloadStep(Tasks::Task* task, std::int32_t result, Debug::Exception* caught);
    // Leaves the lock held by `guard`, calls BeforeDelete and deletes the resource (from
    // its last task, when nothing can ask for it any more).
    void DeleteLocked(Lock& guard, Tasks::Task* task);
    void StoreError(Debug::Exception* exception);

    State state = Unloaded;
    Threads::CriticalSection lock;
    Debug::Exception* error = nullptr;
    Tasks::Task* pendingTask = nullptr; // queued and not started yet; not owned
};

} // namespace Korvane::Resources
