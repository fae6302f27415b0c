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

namespace Korvane::Core
{

namespace
{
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
    void Step() override { manager.RunOne(); }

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
    for (Entry& entry : queue)
        delete entry.task;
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
        wake = sleepers > 0;
    }
    if (wake)
        workChanged.notify_one();
}

void TaskManager::Requeue(Tasks::Task* task, Tasks::PriorityGroup* group)
{
    RefreshClock();
    {
        std::lock_guard<std::mutex> guard(queueLock);
        auto found = std::find_if(queue.begin(), queue.end(), [&](const Entry& entry) { return entry.task == task; });
        if (found == queue.end())
            return;
        queue.erase(found);
        queuedById.erase(task->Id());
        Enqueue(task, group, false);
    }
    workChanged.notify_all();
}

void TaskManager::Enqueue(Tasks::Task* task, Tasks::PriorityGroup* group, bool immediate)
{
    task->group = group;
    std::uint32_t stamp = clock.load();
    // The queue is ordered by stamp, so the entries stamped earlier are found by a
    // binary search rather than walked over one by one.
    auto position = std::partition_point(queue.begin(), queue.end(),
                                         [&](const Entry& entry) { return StampBefore(entry.stamp, stamp); });
    if (position != queue.end())
    {
        std::uint32_t runStamp = position->stamp;
        while (position != queue.end() && position->stamp == runStamp)
        {
            if (!position->group || !group || position->group->GetPriority() <= group->GetPriority())
                break;
            ++position;
        }
    }
    queue.insert(position, Entry{task, group, stamp, immediate});
    queuedById[task->Id()] = task;
    queueLength.store(queue.size(), std::memory_order_relaxed);
}

bool TaskManager::IsRunningTask(std::uint32_t taskId) const
{
    return std::any_of(runningTasks.begin(), runningTasks.end(),
                       [&](const Tasks::Task* task) { return task->Id() == taskId; });
}

Tasks::Task* TaskManager::Resolve(Tasks::Task* task, std::vector<std::uint32_t>& visiting)
{
    std::vector<std::uint32_t>& waitList = task->waitList;
    if (waitList.empty())
        return task;
    // Tasks that wait for each other in a circle can never run; the walk stops at a task
    // already on the path instead of recursing without end.
    if (std::find(visiting.begin(), visiting.end(), task->Id()) != visiting.end())
        return nullptr;
    visiting.push_back(task->Id());
    for (std::size_t position = 0; position < waitList.size();)
    {
        std::uint32_t waitedFor = waitList[position];
        auto queued = queuedById.find(waitedFor);
        if (queued != queuedById.end())
        {
            if (Tasks::Task* resolved = Resolve(queued->second, visiting))
            {
                visiting.pop_back();
                return resolved;
            }
            ++position;
        }
        else if (IsRunningTask(waitedFor))
            ++position;
        else
        {
            waitList.erase(waitList.begin() + std::ptrdiff_t(position)); // finished
            waitListsShrank = true;
        }
    }
    visiting.pop_back();
    return nullptr;
}

void TaskManager::RunOne()
{
    RefreshClock();
    std::unique_lock<std::mutex> guard(queueLock);
    if (queue.empty())
    {
#ifdef CORVELLE_SPIN_WAITS
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
#else
        if (ranTaskLastStep)
        {
            ranTaskLastStep = false;
            guard.unlock();
            for (int check = 0; check < BusyRechecks; ++check)
            {
                if (queueLength.load(std::memory_order_relaxed) > 0)
                    return;
                std::this_thread::yield();
            }
            guard.lock();
            if (!queue.empty())
                return;
        }
        SleepUntilWorkChanges(guard);
#endif
        return;
    }

    std::uint32_t now = clock.load();
    Tasks::Task* chosen = nullptr;
    std::size_t chosenIndex = 0;
    std::vector<std::uint32_t> visiting;
    waitListsShrank = false;
    for (std::size_t index = 0; index < queue.size(); ++index)
    {
        if (!queue[index].immediate && StampBefore(now, queue[index].stamp))
            break;
        Tasks::Task* resolved = Resolve(queue[index].task, visiting);
        if (!resolved)
            continue;
        // (A task's group is the group of its queue entry.)
        if (resolved->group && !resolved->group->TryTake())
            continue;
        chosen = resolved;
        chosenIndex = index;
        if (queue[index].task != chosen) // a task it waits for, elsewhere in the queue
            chosenIndex = std::size_t(std::find_if(queue.begin(), queue.end(),
                                                   [&](const Entry& entry) { return entry.task == chosen; }) -
                                      queue.begin());
        break;
    }
    if (!chosen)
    {
        // A wait list that lost finished ids makes its task runnable on the next step:
        // no reason to wait for a signal that has already come.
        if (waitListsShrank)
            return;
        blockedScan = true;
#ifdef CORVELLE_SPIN_WAITS
        guard.unlock();
        std::this_thread::yield();
#else
        SleepUntilWorkChanges(guard);
#endif
        return;
    }

    Entry entry = queue[chosenIndex];
    queue.erase(queue.begin() + std::ptrdiff_t(chosenIndex));
    queuedById.erase(entry.task->Id());
    queueLength.store(queue.size(), std::memory_order_relaxed);
    runningTasks.push_back(entry.task);
    ++progress;
    ranTaskLastStep = true;
    guard.unlock();

    try
    {
        entry.task->Run();
        Finish(entry.task);
        if (entry.group)
            entry.group->Release();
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

    bool wakeBlocked;
    guard.lock();
    runningTasks.erase(std::find(runningTasks.begin(), runningTasks.end(), entry.task));
    ++progress;
    wakeBlocked = blockedScan && !queue.empty();
    blockedScan = false;
    guard.unlock();
    delete entry.task;
    // A finished task may free a slot or a wait list: everyone who found nothing to run
    // looks again. The drain waits for running tasks to end.
    if (wakeBlocked)
        workChanged.notify_all();
    taskFinished.notify_all();
}

void TaskManager::SleepUntilWorkChanges(std::unique_lock<std::mutex>& guard)
{
    if (stopping)
        return; // StopThreads has asked everyone to finish their step
    ++sleepers;
    workChanged.wait_for(guard, IdleWaitLimit);
    --sleepers;
}

void TaskManager::Finish(Tasks::Task* task)
{
    std::vector<Tasks::TaskLink> children = std::move(task->children);
    std::vector<Tasks::TaskLink> followers = std::move(task->followers);
    task->children.clear();
    task->followers.clear();
    for (Tasks::TaskLink& follower : followers)
        for (Tasks::TaskLink& child : children)
            if (follower.task && child.task)
                follower.task->AddWaitFor(child.task->Id());
    // Each link is handed over before the next Add, so a throwing Prepare leaves no link
    // owned twice.
    for (std::size_t index = 0; index < children.size(); ++index)
    {
        Tasks::Task* child = std::exchange(children[index].task, nullptr);
        try
        {
            Add(child, children[index].group, true);
        }
        catch (...)
        {
            for (Tasks::TaskLink& rest : children)
                delete rest.task;
            for (Tasks::TaskLink& rest : followers)
                delete rest.task;
            throw;
        }
    }
    for (std::size_t index = 0; index < followers.size(); ++index)
    {
        Tasks::Task* follower = std::exchange(followers[index].task, nullptr);
        try
        {
            Add(follower, followers[index].group, true);
        }
        catch (...)
        {
            for (Tasks::TaskLink& rest : followers)
                delete rest.task;
            throw;
        }
    }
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
    std::lock_guard<std::mutex> guard(queueLock);
    return queue.size() + runningTasks.size();
}

void TaskManager::Drain(std::chrono::milliseconds stallLimit)
{
    auto lastProgressTime = std::chrono::steady_clock::now();
    std::uint64_t lastProgress = 0;
    for (;;)
    {
        if (Debug::Exception* recorded = TakeError())
            throw recorded;
        {
            std::unique_lock<std::mutex> guard(queueLock);
            if (queue.empty() && runningTasks.empty())
                return;
            auto now = std::chrono::steady_clock::now();
            if (progress != lastProgress)
            {
                lastProgress = progress;
                lastProgressTime = now;
            }
            else if (now - lastProgressTime >= stallLimit)
            {
                throw new Debug::Exception(u"The task queue did not empty: no task started or finished for " +
                                               FormatId(std::uint32_t(stallLimit.count())) + u" ms.\n" +
                                               DescribePendingLocked(),
                                           __FILE__, __LINE__);
            }
            if (queue.empty())
            {
                // Only running tasks are left: wait for one of them to end.
                taskFinished.wait_for(guard, IdleWaitLimit);
                continue;
            }
        }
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
        {
            std::lock_guard<std::mutex> guard(queueLock);
            text += DescribePendingLocked();
        }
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
    std::lock_guard<std::mutex> guard(queueLock);
    return DescribePendingLocked();
}

std::u16string TaskManager::DescribePendingLocked()
{
    std::u16string text;
    for (const Tasks::Task* task : runningTasks)
        text += u"  task " + FormatId(task->Id()) + u" is running\n";
    for (const Entry& entry : queue)
    {
        text += u"  task " + FormatId(entry.task->Id()) + u" is queued";
        if (!entry.task->WaitList().empty())
        {
            text += u", waiting for";
            for (std::uint32_t waitedFor : entry.task->WaitList())
                text += u" " + FormatId(waitedFor);
        }
        if (entry.group)
        {
            text += u", in a group with " + FormatId(std::uint32_t(entry.group->GetTakenSlotCount())) + u" of " +
                    (entry.group->IsUnlimited() ? std::u16string(u"unlimited")
                                                : FormatId(std::uint32_t(entry.group->GetSlotCount()))) +
                    u" slots taken";
        }
        text += u"\n";
    }
    return text;
}

} // namespace Korvane::Core
