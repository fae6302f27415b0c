#include "core/tasks/TaskManager.h"

#include "core/Clock.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "core/tasks/PriorityGroup.h"
#include "core/tasks/Task.h"
#include "core/threading/Thread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>

namespace Korvane::Tasks
{
// One queued task: the queue's entry shape (task, group, stamp, immediate) and its links.
struct QueueEntry
{
    Task* task = nullptr;
    PriorityGroup* group = nullptr;
    std::uint32_t stamp = 0;
    bool immediate = false;
    QueueEntry* previous = nullptr;
    QueueEntry* next = nullptr; // also the pool's free list
};
} // namespace Korvane::Tasks

namespace Korvane::Core
{

namespace
{
// Entries are pooled in blocks of this many.
constexpr std::size_t EntriesPerBlock = 256;
constexpr std::size_t FirstIdTableSize = 1024;

// The safety net of every condition wait: all real changes are signalled, so this bound
// only matters should a change ever come from outside the manager (a group slot freed
// by hand, say).
constexpr std::chrono::milliseconds IdleWaitLimit{50};

// Work tends to follow work: a thread that has just run a task and finds the queue empty
// looks again this many times (yielding in between, some tens of microseconds in all)
// before it sleeps. Waking a sleeping thread costs far more than that, and a thread that
// was idle before does not spin at all.
constexpr int BusyRechecks = 64;
thread_local bool ranTaskLastStep = false;
// Set while one of the manager's own workers takes its step. Only such a step sleeps
// over an empty queue until a signal: any other caller of RunOne (an exit waiting for a
// running task to end, a task that runs steps while it waits for another) needs its step
// to come back while a task runs, which signals nobody when it ends. Cleared while the
// step runs its task, so steps run from inside the task count as other callers.
thread_local bool workerStep = false;

// Clears workerStep for its lifetime and then restores it.
struct OutsideWorkerStep
{
    bool outer = std::exchange(workerStep, false);
    ~OutsideWorkerStep() { workerStep = outer; }
};

// StopThreads waits at least this long for each worker, so a worker that is merely
// between steps on a loaded machine is not reported stuck after a stuck one has used up
// the limit.
constexpr std::chrono::milliseconds StopGrace{1000};

std::u16string FormatId(std::uint32_t id)
{
    return Strings::Widen(std::to_string(id));
}

std::u16string StringThrown(std::u16string_view text)
{
    return u"String thrown during task:\n«\n" + std::u16string(text) + u"\n»";
}

// The wrapper of whatever a task threw; call only inside a catch block. Takes ownership
// of thrown exceptions and strings.
Debug::Exception* WrapCurrentException()
{
    try
    {
        throw;
    }
    catch (Debug::Exception* thrown)
    {
        return new Debug::Exception(u"Fatal exception during task.", thrown);
    }
    catch (Strings::WString* thrown)
    {
        std::unique_ptr<Strings::WString> owned(thrown);
        return new Debug::Exception(StringThrown(owned ? owned->GetView() : u""));
    }
    catch (Strings::NString* thrown)
    {
        std::unique_ptr<Strings::NString> owned(thrown);
        return new Debug::Exception(StringThrown(owned ? Strings::Widen(owned->GetView()) : u""));
    }
    catch (const Strings::WString& thrown)
    {
        return new Debug::Exception(StringThrown(thrown.GetView()));
    }
    catch (const Strings::NString& thrown)
    {
        return new Debug::Exception(StringThrown(Strings::Widen(thrown.GetView())));
    }
    catch (const char16_t* thrown)
    {
        return new Debug::Exception(StringThrown(thrown ? thrown : u""));
    }
    catch (const char* thrown)
    {
        return new Debug::Exception(StringThrown(Strings::Widen(thrown ? thrown : "")));
    }
    catch (const std::bad_alloc&)
    {
        return new Debug::Exception(u"Out of memory during task.");
    }
    catch (...)
    {
        return new Debug::Exception(u"Unknown error during task.");
    }
}
} // namespace

// A worker: each step is one scheduling step of its manager.
class TaskManager::Worker : public Threading::Thread
{
public:
    explicit Worker(TaskManager& manager) : manager(manager) {}
    ~Worker() override { Stop(); }

protected:
    void Step() override
    {
        workerStep = true;
        manager.RunOne();
        workerStep = false;
    }

private:
    TaskManager& manager;
};

TaskManager::TaskManager(Events::Event* quitEvent, int workerCount)
    : clock(MillisecondsSinceStart()), quitEvent(quitEvent)
{
    if (quitEvent)
        quitEvent->Subscribe(&quitListener);
    for (int index = 0; index < workerCount; ++index)
    {
        workers.push_back(std::make_unique<Worker>(*this));
        workers.back()->Start();
    }
    RefreshClock();
}

TaskManager::~TaskManager()
{
    quitListener.Disconnect(nullptr);
    // The workers refer to this manager: wait for them however long it takes. (The
    // program's teardown calls StopThreads with its limit first and never gets here
    // when that fails.)
    try
    {
        StopThreads(std::chrono::milliseconds::max());
    }
    catch (Debug::Exception* stopError)
    {
        delete stopError;
    }
    for (Entry* entry = head; entry; entry = entry->next)
        delete entry->task;
    bool ignored = false;
    DeleteFinished(RetireFinished(ignored));
    for (Tasks::Task* task : runningTasks)
        delete task;
    delete error.load();
}

void TaskManager::RefreshClock()
{
    // Monotonic: a thread that read the time a moment earlier never moves the clock back,
    // so no stamp is ever later than the clock.
    std::uint32_t now = MillisecondsSinceStart();
    std::uint32_t seen = clock.load();
    while (StampBefore(seen, now) && !clock.compare_exchange_weak(seen, now))
    {
    }
}

Tasks::Task* TaskManager::IdTable::Find(std::uint32_t id) const
{
    if (slots.empty())
        return nullptr;
    for (std::size_t index = Home(id);; index = (index + 1) & (slots.size() - 1))
    {
        if (slots[index].id == id)
            return slots[index].task;
        if (slots[index].id == 0)
            return nullptr;
    }
}

void TaskManager::IdTable::Insert(std::uint32_t id, Tasks::Task* task)
{
    if ((used + 1) * 2 > slots.size())
        Grow();
    std::size_t index = Home(id);
    while (slots[index].id != 0 && slots[index].id != id)
        index = (index + 1) & (slots.size() - 1);
    if (slots[index].id == 0)
        ++used;
    slots[index] = Slot{id, task};
}

void TaskManager::IdTable::Erase(std::uint32_t id)
{
    if (slots.empty())
        return;
    std::size_t mask = slots.size() - 1;
    std::size_t index = Home(id);
    while (slots[index].id != id)
    {
        if (slots[index].id == 0)
            return;
        index = (index + 1) & mask;
    }
    // Backward shift: later slots of the probe chain move into the hole when their home
    // allows it, so no tombstones are needed.
    std::size_t hole = index;
    for (std::size_t next = (hole + 1) & mask; slots[next].id != 0; next = (next + 1) & mask)
    {
        std::size_t home = Home(slots[next].id);
        bool homeOutsideGap = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
        if (homeOutsideGap)
        {
            slots[hole] = slots[next];
            hole = next;
        }
    }
    slots[hole] = Slot{};
    --used;
}

void TaskManager::IdTable::Grow()
{
    std::vector<Slot> old = std::move(slots);
    slots.assign(old.empty() ? FirstIdTableSize : old.size() * 2, Slot{});
    used = 0;
    for (const Slot& slot : old)
        if (slot.id != 0)
            Insert(slot.id, slot.task);
}

void TaskManager::Add(Tasks::Task* task, Tasks::PriorityGroup* group, bool immediate)
{
    if (!task)
        return;
    task->Prepare();
    if (task->IsCancelled())
    {
        delete task;
        return;
    }
    // Stamps are "now": with idle workers asleep the clock would otherwise lag behind.
    RefreshClock();
    bool wake;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        Enqueue(task, group, immediate);
        wake = !ClaimSpinner() && ClaimSleeper();
    }
    if (wake)
        workChanged.notify_one();
}

bool TaskManager::ClaimSpinner()
{
    if (spinners <= spinnersClaimed)
        return false;
    ++spinnersClaimed;
    return true;
}

bool TaskManager::ClaimSleeper()
{
    if (sleepers <= wakesOnTheirWay)
        return false;
    ++wakesOnTheirWay;
    return true;
}

void TaskManager::Requeue(Tasks::Task* task, Tasks::PriorityGroup* group)
{
    RefreshClock();
    {
        std::lock_guard<std::mutex> guard(queueLock);
        // Found by pointer, without touching the task: one that has already run may be
        // gone.
        Entry* entry = head;
        while (entry && entry->task != task)
            entry = entry->next;
        if (!entry)
            return;
        Unlink(entry);
        Enqueue(task, group, false);
        wakesOnTheirWay = sleepers;
    }
    workChanged.notify_all();
}

TaskManager::Entry* TaskManager::NewEntry()
{
    if (!freeEntries)
    {
        entryBlocks.push_back(std::make_unique<Entry[]>(EntriesPerBlock));
        Entry* block = entryBlocks.back().get();
        for (std::size_t index = 0; index < EntriesPerBlock; ++index)
            block[index].next = index + 1 < EntriesPerBlock ? &block[index + 1] : nullptr;
        freeEntries = block;
    }
    Entry* entry = freeEntries;
    freeEntries = entry->next;
    return entry;
}

void TaskManager::Enqueue(Tasks::Task* task, Tasks::PriorityGroup* group, bool immediate)
{
    task->group = group;
    std::uint32_t stamp = clock.load();
    Entry* entry = NewEntry();
    *entry = Entry{task, group, stamp, immediate, nullptr, nullptr};

    // The entry goes before `position` (null: at the end). Entries stamped earlier are
    // passed over; within the run of the first later-or-equal stamp it goes before the
    // first entry without group or of no higher priority.
    Entry* position = nullptr;
    if (tail && !StampBefore(tail->stamp, stamp))
    {
        // The clock never goes back, so this is nearly always the newest run.
        if (newestRun && newestRun->stamp == stamp)
            position = newestRun;
        else
            for (position = head; StampBefore(position->stamp, stamp);)
                position = position->next;
        std::uint32_t runStamp = position->stamp;
        while (position && position->stamp == runStamp)
        {
            if (!position->group || !group || position->group->GetPriority() <= group->GetPriority())
                break;
            position = position->next;
        }
    }

    entry->next = position;
    entry->previous = position ? position->previous : tail;
    (entry->previous ? entry->previous->next : head) = entry;
    (position ? position->previous : tail) = entry;
    if (entry->stamp == tail->stamp && (!entry->previous || entry->previous->stamp != entry->stamp))
        newestRun = entry;

    task->queueEntry = entry;
    tasksById.Insert(task->Id(), task);
    ++queueCount;
    queueLength.store(queueCount, std::memory_order_relaxed);
}

void TaskManager::Unlink(Entry* entry)
{
    if (entry == newestRun)
        newestRun = entry->next && entry->next->stamp == entry->stamp ? entry->next : nullptr;
    (entry->previous ? entry->previous->next : head) = entry->next;
    (entry->next ? entry->next->previous : tail) = entry->previous;
    entry->task->queueEntry = nullptr;
    entry->next = freeEntries;
    entry->previous = nullptr;
    entry->task = nullptr;
    freeEntries = entry;
    --queueCount;
    queueLength.store(queueCount, std::memory_order_relaxed);
    if (!head)
        blockedScan = false; // nothing left that a finished task could unblock
}

TaskManager::Entry* TaskManager::Resolve(Entry* entry)
{
    Tasks::Task* task = entry->task;
    std::vector<std::uint32_t>& waitList = task->waitList;
    if (waitList.size() == task->waitListStart)
        return entry;
    // Tasks that wait for each other in a circle can never run; the walk stops at a task
    // already on the path instead of recursing without end.
    if (std::find(visiting.begin(), visiting.end(), task->Id()) != visiting.end())
        return nullptr;
    visiting.push_back(task->Id());
    // Finished ids are dropped by compacting the walked part of the list in place; the
    // ids after an early return are kept as they are. The ids still named before the
    // dropped ones move up to close the gap (they are few: tasks still running), and the
    // list's live part then starts later, so a long list is not moved on every step.
    std::size_t begin = task->waitListStart;
    std::size_t kept = begin;
    Entry* resolved = nullptr;
    std::size_t position = begin;
    for (; position < waitList.size(); ++position)
    {
        std::uint32_t waitedFor = waitList[position];
        Tasks::Task* known = tasksById.Find(waitedFor);
        if (!known)
        {
            waitListsShrank = true; // finished
            continue;
        }
        waitList[kept++] = waitedFor;
        if (!known->queueEntry)
        {
            known->awaited = true; // running: its end may unblock this task
            continue;
        }
        resolved = Resolve(known->queueEntry);
        if (resolved)
        {
            ++position;
            break;
        }
    }
    if (position == waitList.size())
        waitList.resize(kept);
    else if (kept != position)
    {
        std::move_backward(waitList.begin() + std::ptrdiff_t(begin), waitList.begin() + std::ptrdiff_t(kept),
                           waitList.begin() + std::ptrdiff_t(position));
        task->waitListStart = begin + (position - kept);
    }
    if (task->waitListStart == waitList.size())
    {
        waitList.clear();
        task->waitListStart = 0;
    }
    else if (task->waitListStart > waitList.size() / 2)
    {
        // The dead front is given back once it is the larger part, so each id is moved
        // a bounded number of times.
        waitList.erase(waitList.begin(), waitList.begin() + std::ptrdiff_t(task->waitListStart));
        task->waitListStart = 0;
    }
    visiting.pop_back();
    return resolved;
}

void TaskManager::RunOne()
{
    // No clock reading here: every stamp was taken from the clock, which never goes
    // back, so no queued entry is stamped later than the clock, and a step has no use
    // for the time (reading it costs more than the rest of a short step).
    std::unique_lock<std::mutex> guard(queueLock);
    if (finished.load(std::memory_order_relaxed))
    {
        bool wakeBlocked = false;
        Tasks::Task* retired = RetireFinished(wakeBlocked);
        if (retired)
        {
            bool wakeDrain = drainWaiters.load() > 0;
            guard.unlock();
            DeleteFinished(retired);
            if (wakeBlocked)
                workChanged.notify_all();
            if (wakeDrain)
                taskFinished.notify_all();
            guard.lock();
        }
    }
    if (!head)
    {
#ifdef CORVELLE_SPIN_WAITS
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
#else
        if (ranTaskLastStep)
        {
            // While it looks, this thread counts as a spinner: a task queued meanwhile
            // claims it instead of waking a sleeper that would find nothing to do.
            ranTaskLastStep = false;
            ++spinners;
            guard.unlock();
            for (int check = 0; check < BusyRechecks; ++check)
            {
                if (queueLength.load(std::memory_order_relaxed) > 0)
                    break;
                std::this_thread::yield();
            }
            guard.lock();
            --spinners;
            if (head && spinnersClaimed > 0)
                --spinnersClaimed;
            spinnersClaimed = std::min(spinnersClaimed, spinners);
        }
        if (!head)
        {
            SleepUntilWorkChanges(guard);
            return;
        }
        // Work came while it looked: on to the scan, under the lock still held.
#endif
    }

    std::uint32_t now = clock.load();
    Entry* chosen = nullptr;
    visiting.clear();
    waitListsShrank = false;
    for (Entry* entry = head; entry; entry = entry->next)
    {
        if (!entry->immediate && StampBefore(now, entry->stamp))
            break;
        Entry* resolved = Resolve(entry);
        if (!resolved)
            continue;
        // (A task's group is the group of its queue entry.)
        if (resolved->task->group && !resolved->task->group->TryTake())
            continue;
        chosen = resolved;
        break;
    }
    if (!chosen)
    {
        // A wait list that lost finished ids makes its task runnable on the next step:
        // no reason to wait for a signal that has already come.
        if (waitListsShrank)
            return;
        blockedScan = true;
        // A task that finished after this scan's retirement may be what it waits for; its
        // worker may have missed the flag, so look again rather than sleep.
        if (finished.load())
            return;
#ifdef CORVELLE_SPIN_WAITS
        guard.unlock();
        std::this_thread::yield();
#else
        SleepUntilWorkChanges(guard);
#endif
        return;
    }

    Tasks::Task* task = chosen->task;
    Tasks::PriorityGroup* group = chosen->group;
    Unlink(chosen);
    runningTasks.push_back(task);
    ++progress;
    ranTaskLastStep = true;
    guard.unlock();

    OutsideWorkerStep insideTask;
    try
    {
        task->Run();
        Finish(task);
        if (group)
            group->Release();
    }
    catch (...)
    {
        Debug::Exception* wrapped = nullptr;
        try
        {
            wrapped = WrapCurrentException();
        }
        catch (...)
        {
            // No memory even for the wrapper: nothing can be recorded, and a frame chain
            // that lost its task would stand still. End here, with the one line that needs
            // no memory.
            std::fputs("Fatal: out of memory during a task; the program ends.\n", stderr);
            std::_Exit(1);
        }
        RecordError(wrapped);
        return;
    }

    // Handed over without the lock; the next holder of the lock retires it. Only a blocked
    // scan or a drain needs it retired now, to look again.
    Tasks::Task* top = finished.load(std::memory_order_relaxed);
    do
        task->nextFinished = top;
    while (!finished.compare_exchange_weak(top, task));
    if (blockedScan.load() || drainWaiters.load() > 0)
    {
        bool wakeBlocked = false;
        guard.lock();
        Tasks::Task* retired = RetireFinished(wakeBlocked);
        bool wakeDrain = drainWaiters.load() > 0;
        guard.unlock();
        DeleteFinished(retired);
        if (wakeBlocked)
            workChanged.notify_all();
        if (wakeDrain)
            taskFinished.notify_all();
    }
}

Tasks::Task* TaskManager::RetireFinished(bool& wakeBlocked)
{
    Tasks::Task* chain = finished.exchange(nullptr);
    bool unblocks = false;
    for (Tasks::Task* task = chain; task; task = task->nextFinished)
    {
        auto found = std::find(runningTasks.begin(), runningTasks.end(), task);
        *found = runningTasks.back();
        runningTasks.pop_back();
        tasksById.Erase(task->Id());
        ++progress;
        // Only a freed slot or a finished id named by a wait list can unblock a queue
        // that a scan found blocked.
        unblocks = unblocks || task->group || task->awaited;
    }
    if (unblocks && blockedScan.load() && head)
    {
        blockedScan = false;
        wakesOnTheirWay = sleepers;
        wakeBlocked = true;
    }
    return chain;
}

void TaskManager::DeleteFinished(Tasks::Task* chain)
{
    while (chain)
        delete std::exchange(chain, chain->nextFinished);
}

void TaskManager::SleepUntilWorkChanges(std::unique_lock<std::mutex>& guard)
{
    if (stopping)
        return; // StopThreads has asked everyone to finish their step
    ++sleepers;
    // An empty queue changes only by Add, a finished task's links or a requeue, all of
    // which notify, as do a stop and a pause: a worker waits for them alone, so idle
    // workers cost nothing. A blocked queue keeps the safety bound, as does any other
    // thread (RunOne waits only briefly for it).
    if (head || !workerStep)
        workChanged.wait_for(guard, IdleWaitLimit);
    else
        workChanged.wait(guard);
    --sleepers;
    if (wakesOnTheirWay > 0)
        --wakesOnTheirWay;
    wakesOnTheirWay = std::min(wakesOnTheirWay, sleepers);
}

void TaskManager::Finish(Tasks::Task* task)
{
    // Most tasks attach nothing: they cost neither a clock reading nor a visit of the lock.
    if (task->children.empty() && task->followers.empty())
        return;
    std::vector<Tasks::TaskLink> children = std::move(task->children);
    std::vector<Tasks::TaskLink> followers = std::move(task->followers);
    task->children.clear();
    task->followers.clear();
    for (Tasks::TaskLink& follower : followers)
    {
        if (!follower.task)
            continue;
        follower.task->waitList.reserve(follower.task->waitList.size() + children.size());
        for (Tasks::TaskLink& child : children)
            if (child.task)
                follower.task->AddWaitFor(child.task->Id());
    }
    // Children, then followers, in the order they were attached: each is prepared (a
    // cancelled one deleted), then all are queued in one visit of the queue lock, as
    // immediate entries of one stamp.
    std::vector<Tasks::TaskLink> links = std::move(children);
    links.insert(links.end(), followers.begin(), followers.end());
    followers.clear();
    std::size_t prepared = 0;
    try
    {
        for (; prepared < links.size(); ++prepared)
        {
            Tasks::Task* link = links[prepared].task;
            if (!link)
                continue;
            link->Prepare();
            if (link->IsCancelled())
                delete std::exchange(links[prepared].task, nullptr);
        }
    }
    catch (...)
    {
        // The links before the throwing one are queued as if added one by one; it and the
        // rest are deleted.
        for (std::size_t rest = prepared; rest < links.size(); ++rest)
            delete std::exchange(links[rest].task, nullptr);
        links.resize(prepared);
        EnqueueLinks(links);
        throw;
    }
    EnqueueLinks(links);
}

void TaskManager::EnqueueLinks(std::vector<Tasks::TaskLink>& links)
{
    if (std::none_of(links.begin(), links.end(), [](const Tasks::TaskLink& link) { return link.task; }))
        return;
    RefreshClock();
    int wakes = 0;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        // Into an empty queue, the first link is left to the thread that finished the
        // task: it takes it on its next step, so waking a sleeper for it would only wake
        // that sleeper to nothing.
        bool selfServe = head == nullptr;
        for (Tasks::TaskLink& link : links)
            if (link.task)
            {
                Enqueue(std::exchange(link.task, nullptr), link.group, true);
                if (selfServe)
                    selfServe = false;
                else
                    wakes += !ClaimSpinner() && ClaimSleeper() ? 1 : 0;
            }
    }
    for (; wakes > 0; --wakes)
        workChanged.notify_one();
}

void TaskManager::RecordError(Debug::Exception* wrapped)
{
    {
        std::lock_guard<std::mutex> guard(errorLock);
        if (errorRecorded)
        {
            delete wrapped;
            return;
        }
        if (!wrapped)
            return;
        errorRecorded = true;
        error.store(wrapped);
    }
    {
        // Taken and released so a drain between its error check and its wait sees it.
        std::lock_guard<std::mutex> guard(queueLock);
    }
    taskFinished.notify_all();
    Wake();
}

Debug::Exception* TaskManager::TakeError()
{
    std::lock_guard<std::mutex> guard(errorLock);
    return error.exchange(nullptr);
}

std::size_t TaskManager::PendingCount()
{
    bool wakeBlocked = false;
    std::size_t count;
    Tasks::Task* retired;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        retired = RetireFinished(wakeBlocked);
        count = queueCount + runningTasks.size();
    }
    DeleteFinished(retired);
    if (wakeBlocked)
        workChanged.notify_all();
    return count;
}

void TaskManager::Drain(std::chrono::milliseconds stallLimit)
{
    auto lastProgressTime = std::chrono::steady_clock::now();
    std::uint64_t lastProgress = 0;
    for (;;)
    {
        if (Debug::Exception* recorded = TakeError())
            throw recorded;
        bool wakeBlocked = false;
        Tasks::Task* retired = nullptr;
        Debug::Exception* stalled = nullptr;
        bool empty = false;
        bool step = false;
        {
            std::unique_lock<std::mutex> guard(queueLock);
            retired = RetireFinished(wakeBlocked);
            auto now = std::chrono::steady_clock::now();
            if (!head && runningTasks.empty())
                empty = true;
            else if (progress != lastProgress)
            {
                lastProgress = progress;
                lastProgressTime = now;
            }
            else if (now - lastProgressTime >= stallLimit)
            {
                stalled = new Debug::Exception(u"The task queue did not empty: no task started or finished for " +
                                                   FormatId(std::uint32_t(stallLimit.count())) + u" ms.\n" +
                                                   DescribePendingLocked(),
                                               __FILE__, __LINE__);
            }
            if (!empty && !stalled)
            {
                if (head)
                    step = true;
                else
                {
                    // Only running tasks are left: wait for one of them to end (unless
                    // one already has and waits to be retired).
                    ++drainWaiters;
                    if (!finished.load())
                        taskFinished.wait_for(guard, IdleWaitLimit);
                    --drainWaiters;
                }
            }
        }
        DeleteFinished(retired);
        if (wakeBlocked)
            workChanged.notify_all();
        if (stalled)
            throw stalled;
        if (empty)
            return;
        if (step)
            RunOne();
    }
}

void TaskManager::StopThreads(std::chrono::milliseconds limit)
{
    for (auto& worker : workers)
        worker->RequestStop();
    {
        std::lock_guard<std::mutex> guard(queueLock);
        stopping = true;
    }
    workChanged.notify_all();

    bool unbounded = limit == std::chrono::milliseconds::max();
    auto deadline = std::chrono::steady_clock::now() + (unbounded ? std::chrono::milliseconds(0) : limit);
    std::u16string stuck;
    std::vector<std::unique_ptr<Worker>> stillRunning;
    for (auto& worker : workers)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (worker->Stop(unbounded ? limit : std::max(left, StopGrace)))
            continue;
        stuck += u"  worker thread " + FormatId(worker->ThreadId()) + u" is still inside a task\n";
        // Its thread still runs and refers to the worker: keep it for a later call.
        stillRunning.push_back(std::move(worker));
    }
    workers = std::move(stillRunning);
    {
        std::lock_guard<std::mutex> guard(queueLock);
        stopping = !workers.empty();
    }

    Debug::Exception* recorded = TakeError();
    if (!stuck.empty())
    {
        std::u16string text = u"Worker threads did not stop within " + FormatId(std::uint32_t(limit.count())) +
                              u" ms:\n" + stuck;
        text += DescribePending();
        if (recorded)
            throw new Debug::Exception(text, recorded, __FILE__, __LINE__);
        throw new Debug::Exception(text, __FILE__, __LINE__);
    }
    if (recorded)
        throw recorded;
}

void TaskManager::PauseWorkers(bool pause)
{
    for (auto& worker : workers)
        worker->RequestPause(pause);
    {
        std::lock_guard<std::mutex> guard(queueLock);
    }
    workChanged.notify_all();
}

void TaskManager::Stop()
{
    running = false;
    Wake();
}

void TaskManager::SetWakeHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> guard(wakeLock);
    wakeHandler = std::move(handler);
}

void TaskManager::Wake()
{
    std::lock_guard<std::mutex> guard(wakeLock);
    if (wakeHandler)
        wakeHandler();
}

void TaskManager::OnQuit(Events::Event* event, Collections::KeyValues*)
{
    if (event == quitEvent)
        Stop();
}

std::u16string TaskManager::DescribePending()
{
    bool wakeBlocked = false;
    Tasks::Task* retired;
    std::u16string text;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        retired = RetireFinished(wakeBlocked);
        text = DescribePendingLocked();
    }
    DeleteFinished(retired);
    if (wakeBlocked)
        workChanged.notify_all();
    return text;
}

std::u16string TaskManager::DescribePendingLocked()
{
    std::u16string text;
    for (const Tasks::Task* task : runningTasks)
        text += u"  task " + FormatId(task->Id()) + u" is running\n";
    for (const Entry* entry = head; entry; entry = entry->next)
    {
        text += u"  task " + FormatId(entry->task->Id()) + u" is queued";
        if (!entry->task->WaitList().empty())
        {
            text += u", waiting for";
            for (std::uint32_t waitedFor : entry->task->WaitList())
                text += u" " + FormatId(waitedFor);
        }
        if (entry->group)
        {
            text += u", in a group with " + FormatId(std::uint32_t(entry->group->GetTakenSlotCount())) + u" of " +
                    (entry->group->IsUnlimited() ? std::u16string(u"unlimited")
                                                 : FormatId(std::uint32_t(entry->group->GetSlotCount()))) +
                    u" slots taken";
        }
        text += u"\n";
    }
    return text;
}

} // namespace Korvane::Core
