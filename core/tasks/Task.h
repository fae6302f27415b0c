#pragma once
// One unit of asynchronous work, run once by the task manager on a worker thread (or on
// the main thread while the program drains its queue at exit).
//
// Ordering is expressed by fork and join: while a task runs it may attach children and
// followers. When it finishes, children are queued, and followers are queued waiting for
// every child, so a follower starts only after all children have finished. A task may
// also wait for other tasks by id (AddWaitFor); ids of finished tasks drop out of the
// wait list by themselves.
//
// Lifetime: a task is created with new and handed to TaskManager::Add, which owns it
// from then on and deletes it after it has run (or at once, when Prepare cancels it).
// A task object may be added only once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Korvane::Core
{
class TaskManager;
}

namespace Korvane::Tasks
{

class PriorityGroup;
class Task;
struct QueueEntry; // the manager's record of a queued task

// A task attached to another one, with the group it is to be queued in. The value and
// flag travel with the entry; the manager does not interpret them.
struct TaskLink
{
    Task* task = nullptr;
    PriorityGroup* group = nullptr;
    std::int32_t value = 0;
    bool flag = false;
};

class Task
{
public:
    static constexpr std::uint32_t CancelledId = 0xFFFFFFFFu; // the id −1

    Task();
    virtual ~Task();

    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Called when the task is added to the manager. An override may call Cancel(): the
    // manager then deletes the task without running it.
    virtual void Prepare() {}
    virtual void Run() = 0;

    std::uint32_t Id() const { return id; }
    void Cancel() { id = CancelledId; }
    bool IsCancelled() const { return id == CancelledId; }
    PriorityGroup* Group() const { return group; }

    // Attach work to be queued when this task finishes (call from Run).
    void AddChild(Task* child, PriorityGroup* childGroup, std::int32_t value = 0, bool flag = false);
    void AddFollower(Task* follower, PriorityGroup* followerGroup, std::int32_t value = 0, bool flag = false);
    // This task is not run before the task with `taskId` has finished.
    void AddWaitFor(std::uint32_t taskId);

    // The ids this task still waits for (finished ones drop out when the manager looks).
    std::span<const std::uint32_t> WaitList() const
    {
        return std::span<const std::uint32_t>(waitList).subspan(waitListStart);
    }
    const std::vector<TaskLink>& Children() const { return children; }
    const std::vector<TaskLink>& Followers() const { return followers; }

private:
    friend class Core::TaskManager; // sets the group, resolves the wait list, takes the links

    std::vector<std::uint32_t> waitList;
    std::size_t waitListStart = 0; // ids before it have dropped out
    std::vector<TaskLink> children;
    std::vector<TaskLink> followers;
    std::uint32_t id;
    PriorityGroup* group = nullptr;
    // Kept by the manager under its queue lock: the task's queue entry while it is
    // queued (null while it runs), and whether a wait list has named it while it ran.
    QueueEntry* queueEntry = nullptr;
    bool awaited = false;
    Task* nextFinished = nullptr; // in the manager's list of finished tasks to retire
};

} // namespace Korvane::Tasks
