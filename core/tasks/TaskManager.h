#pragma once
// The engine's one scheduler: an ordered queue of tasks run by a fixed pool of worker
// threads (and, at exit, by the main thread draining what is left).
//
// Queue order: by stamp (the manager's clock in milliseconds when the entry was made);
// within one stamp, higher group priorities first, and a new entry goes before older
// entries of equal priority; an entry without group goes before every older entry of
// its stamp, and any new entry goes before older group-less entries of its stamp.
//
// A scheduling step (RunOne) takes the first entry that can run: its wait list resolves
// (a queued task it waits for runs first, whatever its stamp; ids that are neither
// queued nor running have finished and drop out) and its group grants a slot. When the
// task has run, its children are queued and its followers are queued waiting for every
// child; then its group slot is given back and the task is deleted.
//
// A task that throws stops the program: the first error is kept, wrapped as
// "Fatal exception during task.", "String thrown during task:\n«\n<text>\n»" or
// "Unknown error during task.", and the main loop rethrows it. The failed task stays
// in the running list (its slot stays taken and its followers never start).
//
// Idle workers do not poll: they wait on a condition variable. A queued task wakes one
// sleeper (none when every sleeper already has a wake-up on its way); a finished task
// wakes the sleepers only when a scan found the queue blocked and the task could unblock
// it (it held a group slot, or a wait list names it); a requeue wakes everyone. A sleeper
// over an empty queue waits for a signal alone; over a blocked queue a short timeout
// bounds the wait as a safety net. Only a worker that has just run a task looks at an
// empty queue a few more times before it sleeps, since waking a sleeper costs more than
// that; a task queued meanwhile is left to it rather than waking a sleeper, and the first
// link a finished task queues into an empty queue is left to the thread that finished
// it. So a still program's occasional tasks wake nobody for nothing. Building with CORVELLE_SPIN_WAITS restores waits that sleep 1 ms on an empty
// queue and yield when nothing is runnable, for comparison.
//
// The queue is a doubly linked list of entries drawn from a pool that only grows, so
// queueing and taking a task allocate nothing once the pool has warmed up; the first
// entry of the newest stamp is remembered, so a task queued "now" finds its place
// without walking the older entries, and an id table finds a queued or running task by
// id in constant time for the wait lists.
//
// A finished task is not taken off the running list at once: its worker pushes it onto a
// lock-free list of finished tasks, which the next holder of the queue lock retires
// (off the running list and the id table, then deleted) before it looks at the queue or
// the counts. So a task costs one queue lock to add and one to take; the finishing
// worker takes the lock only when a blocked scan or a drain waits for a task to end.
//
// Locks: the queue lock guards queue, running list and counters and is released while a
// task runs; group locks are taken inside it (child before parent); the error lock
// guards the first error.

#include "core/events/Listener.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Korvane::Debug
{
class Exception;
}

namespace Korvane::Tasks
{
class Task;
class PriorityGroup;
struct QueueEntry;
struct TaskLink;
} // namespace Korvane::Tasks

namespace Korvane::Core
{

class TaskManager
{
public:
    static constexpr int DefaultWorkerCount = 6;
    // How long StopThreads waits for the workers, and the drain for any task to start or
    // finish, before reporting what is stuck.
    static constexpr std::chrono::milliseconds StopLimit{10000};
    static constexpr std::chrono::milliseconds StallLimit{10000};

    // Starts `workerCount` workers. The running flag clears when `quitEvent` (if any) is
    // posted.
    explicit TaskManager(Events::Event* quitEvent, int workerCount = DefaultWorkerCount);
    ~TaskManager();

    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // Takes ownership of `task` (null is ignored). Prepare() runs first; a task it
    // cancels is deleted. Any thread may add, also from inside a running task.
    void Add(Tasks::Task* task, Tasks::PriorityGroup* group, bool immediate = false);
    // Moves a queued task to `group`, queued anew as of now and not immediate. Nothing
    // happens if the task is not queued.
    void Requeue(Tasks::Task* task, Tasks::PriorityGroup* group);

    // One scheduling step: runs one task if one can run; otherwise waits (briefly) for
    // the queue to change.
    void RunOne();
    // Queued plus running tasks.
    std::size_t PendingCount();

    // Runs steps on the calling thread until nothing is pending. Throws a recorded task
    // error, and throws a report of what is stuck when no task has started or finished
    // for `stallLimit`.
    void Drain(std::chrono::milliseconds stallLimit = StallLimit);
    // Stops and deletes the workers, then throws the recorded error if there is one.
    // Workers still inside a task after `limit` are reported and kept (a later call
    // waits for them again).
    void StopThreads(std::chrono::milliseconds limit = StopLimit);
    // Holds every worker between steps (or lets them go on).
    void PauseWorkers(bool pause);
    std::size_t WorkerCount() const { return workers.size(); }

    bool IsRunning() const { return running.load(); }
    // Clears the running flag, as posting the quit event does.
    void Stop();
    bool HasError() const { return error.load() != nullptr; }
    // Hands the recorded error to the caller (who owns it). Later task errors are still
    // dropped: only the first error of the program is kept.
    Debug::Exception* TakeError();

    // Called (on the thread that caused it) when the running flag clears or an error is
    // recorded, so a thread waiting for either can be woken.
    void SetWakeHandler(std::function<void()> handler);

    std::uint32_t Clock() const { return clock.load(); }
    // A description of every queued and running task, with what each waits for.
    std::u16string DescribePending();

private:
    class Worker;
    using Entry = Tasks::QueueEntry;

    // Task id to task, for every queued and running task: open addressing with linear
    // probing, grown (never shrunk) when half full.
    class IdTable
    {
    public:
        Tasks::Task* Find(std::uint32_t id) const;
        void Insert(std::uint32_t id, Tasks::Task* task);
        void Erase(std::uint32_t id);

    private:
        struct Slot
        {
            std::uint32_t id = 0; // 0: empty (no task has id 0)
            Tasks::Task* task = nullptr;
        };
        std::size_t Home(std::uint32_t id) const { return (id * 0x9E3779B1u) & (slots.size() - 1); }
        void Grow();
        std::vector<Slot> slots;
        std::size_t used = 0;
    };

    void RefreshClock();
    void Enqueue(Tasks::Task* task, Tasks::PriorityGroup* group, bool immediate);
    Entry* NewEntry();
    void Unlink(Entry* entry);
    // The entry to run for a queued entry: itself, or the entry of a queued task it waits
    // for; null when neither can run yet.
    Entry* Resolve(Entry* entry);
    void Finish(Tasks::Task* task);
    // Queues every prepared link (null ones skipped) as immediate, in one visit of the lock.
    void EnqueueLinks(std::vector<Tasks::TaskLink>& links);
    // Under the queue lock: takes the finished tasks off the running list and the id
    // table, and gives them (chained by nextFinished) for deletion after unlocking; sets
    // `wakeBlocked` when one of them can unblock a blocked queue.
    Tasks::Task* RetireFinished(bool& wakeBlocked);
    static void DeleteFinished(Tasks::Task* chain);
    void SleepUntilWorkChanges(std::unique_lock<std::mutex>& guard);
    // Under the queue lock: whether one more sleeper should be woken (and counts the wake).
    bool ClaimSleeper();
    // Under the queue lock: whether a thread looking at the queue before it sleeps will
    // take a new entry (and counts the claim), so that nobody needs waking.
    bool ClaimSpinner();
    void RecordError(Debug::Exception* wrapped);
    void Wake();
    void OnQuit(Events::Event* event, Collections::KeyValues* payload);
    std::u16string DescribePendingLocked();

    std::mutex queueLock;
    std::condition_variable workChanged;  // a task was queued, finished or requeued
    std::condition_variable taskFinished; // for the drain, which waits on running tasks
    Entry* head = nullptr;                // the queue, in order
    Entry* tail = nullptr;
    Entry* newestRun = nullptr; // the first entry stamped like the tail, when known
    std::size_t queueCount = 0;
    std::vector<std::unique_ptr<Entry[]>> entryBlocks; // the pool's storage
    Entry* freeEntries = nullptr;
    IdTable tasksById; // queued and running tasks
    std::vector<std::uint32_t> visiting; // the resolution's path (ids), reused
    std::atomic<std::size_t> queueLength{0}; // read without the lock by rechecking threads
    int sleepers = 0;                        // threads waiting on workChanged
    int wakesOnTheirWay = 0;                 // sleepers notified and not yet awake
    int spinners = 0;                        // threads looking at the queue before they sleep
    int spinnersClaimed = 0;                 // entries queued for them since
    std::atomic<int> drainWaiters{0};        // threads waiting on taskFinished
    std::atomic<Tasks::Task*> finished{nullptr}; // run, not yet retired
    bool stopping = false;                   // StopThreads is waiting for the workers
    std::vector<Tasks::Task*> runningTasks;
    std::uint64_t progress = 0;    // tasks started plus tasks finished
    std::atomic<bool> blockedScan{false}; // a scan found entries but none could run
    bool waitListsShrank = false;  // the current scan removed finished ids
    std::atomic<std::uint32_t> clock;

    std::vector<std::unique_ptr<Worker>> workers;

    std::atomic<bool> running{true};
    std::mutex errorLock;
    std::atomic<Debug::Exception*> error{nullptr};
    bool errorRecorded = false;

    std::mutex wakeLock;
    std::function<void()> wakeHandler;

    Events::Event* quitEvent;
    Events::SmartTypeListener<TaskManager> quitListener{this, &TaskManager::OnQuit};
};

} // namespace Korvane::Core
