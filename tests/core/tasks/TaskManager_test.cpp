/*
 * Tests the task manager and its priority groups. The queue orders tasks by millisecond stamp,
 * then by priority, with newest first; the tests also cover waiting on task ids, cancellation and
 * requeueing, children and followers, slot limits, how thrown values become errors, and starting,
 * draining, stopping and pausing workers. Most tests build a manager with no workers and call
 * RunOne on the test thread, so the order is deterministic. Tests with workers wait on a Gate,
 * then call Drain or StopThreads before checking. FunctionTask, RunLog, Concurrency and Gate are
 * small helpers shared by the tests.
 */
#include "core/Clock.h"
#include "core/debug/Assert.h"
#include "core/debug/Exception.h"
#include "core/events/Event.h"
#include "core/tasks/PriorityGroup.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <new>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using Korvane::Core::TaskManager;
using Korvane::Debug::Exception;
using Korvane::Tasks::PriorityGroup;
using Korvane::Tasks::Task;
using testing::HasSubstr;

namespace
{

// A task that runs a function; Prepare may cancel it; its destructor is counted.
class FunctionTask : public Task
{
public:
    // body runs when the manager runs the task, cancel makes Prepare cancel it, and destroyed,
    // when given, counts destructor runs so a test can see that the manager deleted the task.
    explicit FunctionTask(std::function<void(FunctionTask&)> body, bool cancel = false,
                          std::atomic<int>* destroyed = nullptr)
        : body(std::move(body)), cancel(cancel), destroyed(destroyed)
    {
    }
    ~FunctionTask() override
    {
        if (destroyed)
            ++*destroyed;
    }
    // Called by the manager before the task is queued; a task that cancels itself here is deleted
    // without running, as NullAndCancelledTasksNeverRun shows.
    void Prepare() override
    {
        if (cancel)
            Cancel();
    }
    void Run() override { body(*this); }

private:
    std::function<void(FunctionTask&)> body;
    bool cancel;
    std::atomic<int>* destroyed;
};

// Order of runs, safe to append from any worker.
class RunLog
{
public:
    void Append(int value)
    {
        std::lock_guard<std::mutex> guard(lock);
        values.push_back(value);
    }
    std::vector<int> Values()
    {
        std::lock_guard<std::mutex> guard(lock);
        return values;
    }
    // The returned task belongs to whoever adds it to a manager; it captures this log, so the log
    // must outlive the task.
    Task* Recorder(int value)
    {
        return new FunctionTask([this, value](FunctionTask&) { Append(value); });
    }

private:
    std::mutex lock;
    std::vector<int> values;
};

// Tracks how many tasks run at once.
struct Concurrency
{
    std::atomic<int> current{0};
    std::atomic<int> highest{0};

    // Each run raises current on entry and lowers it on exit. The sleep keeps runs overlapping
    // long enough for highest to reach the largest number the workers and slot limits allow.
    Task* Sleeper(std::chrono::milliseconds duration)
    {
        return new FunctionTask([this, duration](FunctionTask&) {
            int now = ++current;
            int seen = highest.load();
            // On failure compare_exchange_weak reloads seen, so the loop ends once highest holds a
            // value of at least now, whichever thread stored it; a larger maximum is never
            // overwritten by a smaller one.
            while (now > seen && !highest.compare_exchange_weak(seen, now))
            {
            }
            std::this_thread::sleep_for(duration);
            --current;
        });
    }
};

// A gate that tasks can wait at until the test opens it.
class Gate
{
public:
    void Wait()
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate covers spurious wakeups and an Open that came before Wait, in which case
        // Wait returns at once.
        opened.wait(guard, [this] { return open; });
    }
    // Notifies under the lock: a waiter that sees the gate open may return and destroy
    // the gate at once, so nothing may touch it after the lock is released.
    void Open()
    {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        opened.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
};

// Steps the queue on the calling thread until nothing is pending, including followers queued by
// the tasks it runs; this is meant for managers without workers.
void RunAll(TaskManager& manager)
{
    while (manager.PendingCount() > 0)
        manager.RunOne();
}

// Adds the tasks made by `makeTasks` to a worker-less manager within one millisecond
// of its clock (retrying in a fresh manager when a millisecond boundary falls in
// between), runs them on this thread and returns the order in which they ran.
std::vector<int> OrderWithinOneMillisecond(const std::function<void(TaskManager&, RunLog&)>& addTasks)
{
    // The queue compares priorities only between entries with the same stamp. If the clock ticks
    // between two adds, the older stamp runs first and the order no longer tests the rule, so the
    // whole run is repeated in a new manager.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        TaskManager manager(nullptr, 0);
        RunLog log;
        std::uint32_t before = Korvane::Core::MillisecondsSinceStart();
        addTasks(manager, log);
        std::uint32_t after = Korvane::Core::MillisecondsSinceStart();
        RunAll(manager);
        // Equal readings before and after the adds mean every task got the same stamp, so the log
        // shows the rule within one millisecond.
        if (before == after)
            return log.Values();
    }
    ADD_FAILURE() << "could not add the tasks within one millisecond";
    return {};
}

// Takes ownership of the thrown or taken Exception and deletes it after describing it.
std::u16string Describe(Exception* exception)
{
    std::unique_ptr<Exception> owned(exception);
    return Exception::DescribeOrEmpty(owned.get());
}

} // namespace

TEST(TaskManagerQueue, OrdersOneMillisecondByPriorityThenNewestFirst)
{
    // 0xFFFFFFFF is the largest unsigned priority; a signed comparison would read it as -1 and
    // rank it below 1000.
    PriorityGroup low(nullptr, 0, 100), high(nullptr, 0, 1000), highest(nullptr, 0, 0xFFFFFFFFu);
    struct Case
    {
        const char* name;
        std::vector<PriorityGroup*> groups; // in order of adding; task i records i
        std::vector<int> expected;
    };
    // Trace of "mixed" (low, none, high, low). Entry 0 is queued alone. Entry 1 has no group and
    // goes to the front, giving 1 0. Entry 2 stops at the group-less front entry, giving 2 1 0.
    // Entry 3 passes the higher-priority entry 2 and stops at entry 1, giving 2 3 1 0.
    const std::vector<Case> cases = {
        {"higher priority first", {&low, &high}, {1, 0}},
        {"higher priority first, added first", {&high, &low}, {0, 1}},
        {"equal priority newest first", {&low, &low, &low}, {2, 1, 0}},
        {"priority compared unsigned", {&high, &highest}, {1, 0}},
        {"group-less before every older entry", {&high, &low, nullptr}, {2, 0, 1}},
        {"any entry before older group-less ones", {nullptr, &low}, {1, 0}},
        {"mixed", {&low, nullptr, &high, &low}, {2, 3, 1, 0}},
    };
    for (const Case& test : cases)
    {
        std::vector<int> order = OrderWithinOneMillisecond([&](TaskManager& manager, RunLog& log) {
            for (std::size_t index = 0; index < test.groups.size(); ++index)
                manager.Add(log.Recorder(int(index)), test.groups[index]);
        });
        EXPECT_EQ(order, test.expected) << test.name;
    }
}

TEST(TaskManagerQueue, LongQueuesOverSeveralMillisecondsKeepTheInsertionRule)
{
    // Thousands of entries, in runs of one stamp with groups of three priorities and none,
    // against the insertion rule applied literally to a list: walk from the front, pass
    // entries stamped earlier, and within the stamp's run go before the first entry
    // without group or of no higher priority.
    PriorityGroup low(nullptr, 0, 100), middle(nullptr, 0, 500), high(nullptr, 0, 1000);
    PriorityGroup* const groups[] = {nullptr, &low, &middle, &high};
    struct Expected
    {
        std::uint32_t stamp;
        PriorityGroup* group;
        int index;
    };
    TaskManager manager(nullptr, 0);
    RunLog log;
    std::vector<Expected> expected;
    std::uint32_t firstStamp = 0;
    for (int index = 0; index < 4000; ++index)
    {
        // The formula mixes the four choices so neighbouring entries differ: index 0 gives 0 (no
        // group), index 1 gives 7 % 4 = 3 (high), index 3 gives 22 % 4 = 2 (middle).
        PriorityGroup* group = groups[(index * 7 + index / 3) % 4];
        manager.Add(log.Recorder(index), group);
        std::uint32_t stamp = manager.Clock(); // nobody else moves this manager's clock
        if (index == 0)
            firstStamp = stamp;
        auto position = expected.begin();
        // Entries whose stamp StampBefore puts before the new one stay ahead of it, whatever their
        // priority.
        while (position != expected.end() && Korvane::Core::StampBefore(position->stamp, stamp))
            ++position;
        // Within the same stamp, the walk passes only entries of strictly higher priority. An
        // entry without a group, or a new entry without one, stops the walk at once, so equal
        // priorities put the newest first.
        while (position != expected.end() && position->stamp == stamp && position->group && group &&
               position->group->GetPriority() > group->GetPriority())
            ++position;
        expected.insert(position, Expected{stamp, group, index});
        // Sleeping every 500 entries makes the manager's clock move on; the assertion below checks
        // that the entries did span more than one stamp.
        if (index % 500 == 499)
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a new stamp
    }
    ASSERT_NE(manager.Clock(), firstStamp) << "the entries should span several stamps";
    RunAll(manager);
    std::vector<int> order;
    for (const Expected& entry : expected)
        order.push_back(entry.index);
    EXPECT_EQ(log.Values(), order);
}

TEST(TaskManagerQueue, EarlierStampRunsFirstWhateverItsPriority)
{
    PriorityGroup low(nullptr, 0, 100), high(nullptr, 0, 1000);
    TaskManager manager(nullptr, 0);
    RunLog log;
    manager.Add(log.Recorder(0), &low);
    std::uint32_t first = manager.Clock();
    // Waits until the clock has left the first task's stamp, so the high-priority task gets a
    // later stamp and must still run second.
    while (Korvane::Core::MillisecondsSinceStart() == first)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    manager.Add(log.Recorder(1), &high);
    RunAll(manager);
    EXPECT_EQ(log.Values(), (std::vector<int>{0, 1}));
}

TEST(TaskManagerQueue, WaitedForTaskRunsFirstAndFinishedIdsDropOut)
{
    TaskManager manager(nullptr, 0);
    RunLog log;
    Task* waiting = log.Recorder(0);
    Task* dependency = log.Recorder(1);
    Task* finishedLongAgo = log.Recorder(99);
    std::uint32_t finishedId = finishedLongAgo->Id();
    // Deleting a task that was never queued makes its id count as finished, so waiting for it
    // blocks nothing.
    delete finishedLongAgo; // never queued, never running: counts as finished
    waiting->AddWaitFor(finishedId);
    waiting->AddWaitFor(dependency->Id());
    // Added later and with a lower priority, so queued behind the waiting task.
    PriorityGroup high(nullptr, 0, 1000), low(nullptr, 0, 0);
    manager.Add(waiting, &high);
    manager.Add(dependency, &low);

    // The waiting task is skipped while its dependency is unfinished, so the first step runs the
    // dependency even though it is queued behind.
    manager.RunOne();
    EXPECT_EQ(log.Values(), (std::vector<int>{1}));
    RunAll(manager);
    EXPECT_EQ(log.Values(), (std::vector<int>{1, 0}));
}

TEST(TaskManagerQueue, NullAndCancelledTasksNeverRun)
{
    TaskManager manager(nullptr, 0);
    // A null task is ignored and leaves nothing pending.
    manager.Add(nullptr, nullptr);
    EXPECT_EQ(manager.PendingCount(), 0u);

    std::atomic<int> destroyed{0};
    bool ran = false;
    manager.Add(new FunctionTask([&](FunctionTask&) { ran = true; }, true, &destroyed), nullptr);
    // The self-cancelling task is destroyed inside Add, before any step runs.
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(manager.PendingCount(), 0u);
    EXPECT_FALSE(ran);

    // A cancelled child is deleted too; the follower waiting for it still runs.
    RunLog log;
    manager.Add(new FunctionTask([&](FunctionTask& self) {
                    // The child cancels itself in Prepare and is deleted, bringing the count to 2;
                    // because a cancelled child counts as done, the follower is not held back.
                    self.AddChild(new FunctionTask([&](FunctionTask&) { ran = true; }, true, &destroyed), nullptr);
                    self.AddFollower(log.Recorder(1), nullptr);
                }),
                nullptr);
    RunAll(manager);
    EXPECT_FALSE(ran);
    EXPECT_EQ(destroyed.load(), 2);
    EXPECT_EQ(log.Values(), (std::vector<int>{1}));
}

TEST(TaskManagerQueue, RequeueMovesAQueuedTaskToAnotherGroup)
{
    PriorityGroup first(nullptr, 0, 1), second(nullptr, 0, 2);
    TaskManager manager(nullptr, 0);
    PriorityGroup* groupAtRun = nullptr;
    auto* task = new FunctionTask([&](FunctionTask& self) { groupAtRun = self.Group(); });
    manager.Add(task, &first, true);
    // Requeue moves the pending task to the other group without adding a second entry, and the
    // task sees that group when it runs.
    manager.Requeue(task, &second);
    EXPECT_EQ(manager.PendingCount(), 1u);
    RunAll(manager);
    EXPECT_EQ(groupAtRun, &second);

    FunctionTask notQueued([](FunctionTask&) {});
    // Requeueing a task that is not in the queue adds nothing.
    manager.Requeue(&notQueued, &second);
    EXPECT_EQ(manager.PendingCount(), 0u);
}

TEST(TaskManagerLinks, FollowerStartsAfterAllChildren)
{
    // The same checks run with no workers, where RunAll steps everything on this thread, and with
    // six workers.
    for (int workers : {0, 6})
    {
        TaskManager manager(nullptr, workers);
        RunLog log;
        std::atomic<int> childrenDone{0};
        std::atomic<int> childrenDoneAtFollower{-1};
        Gate done;
        manager.Add(new FunctionTask([&](FunctionTask& self) {
                        for (int child = 0; child < 3; ++child)
                            self.AddChild(new FunctionTask([&, child](FunctionTask&) {
                                              // The children sleep 15, 10 and 5 ms, so the first
                                              // one added finishes last; the follower must still
                                              // see all three done.
                                              std::this_thread::sleep_for(std::chrono::milliseconds(5 * (3 - child)));
                                              ++childrenDone;
                                          }),
                                          nullptr);
                        self.AddFollower(new FunctionTask([&](FunctionTask&) {
                                             childrenDoneAtFollower = childrenDone.load();
                                             log.Append(1);
                                         }),
                                         nullptr, 0, true);
                        self.AddFollower(new FunctionTask([&](FunctionTask&) {
                                             log.Append(2);
                                             // The last follower opens the gate, which is how the
                                             // test learns that the whole chain has run.
                                             done.Open();
                                         }),
                                         nullptr);
                    }),
                    nullptr);
        if (workers == 0)
            RunAll(manager);
        // With workers this blocks until the second follower runs; without workers RunAll has
        // already run it, so the gate is open.
        done.Wait();
        manager.Drain();
        EXPECT_EQ(childrenDoneAtFollower.load(), 3) << workers << " workers";
    }
}

TEST(TaskManagerLinks, AThousandChildrenFinishBeforeTheirFollower)
{
    for (int workers : {0, 6})
    {
        TaskManager manager(nullptr, workers);
        std::atomic<int> childrenDone{0};
        std::atomic<int> childrenDoneAtFollower{-1};
        Gate done;
        manager.Add(new FunctionTask([&](FunctionTask& self) {
                        for (int child = 0; child < 1000; ++child)
                            self.AddChild(new FunctionTask([&](FunctionTask&) { ++childrenDone; }), nullptr);
                        self.AddFollower(new FunctionTask([&](FunctionTask&) {
                                             childrenDoneAtFollower = childrenDone.load();
                                             done.Open();
                                         }),
                                         nullptr);
                    }),
                    nullptr);
        if (workers == 0)
            RunAll(manager);
        done.Wait();
        manager.Drain();
        EXPECT_EQ(childrenDoneAtFollower.load(), 1000) << workers << " workers";
        EXPECT_EQ(manager.PendingCount(), 0u);
    }
}

TEST(PriorityGroup, SlotArithmeticWithParents)
{
    // The parent allows 3 slots, oneSlot 1 and unlimited 0. Unlimited takes parent slot 1 and
    // oneSlot takes slot 2. oneSlot's second take is refused by its own limit, unlimited takes
    // slot 3, and its next take is refused by the parent.
    PriorityGroup parent(nullptr, 3, 100);
    PriorityGroup oneSlot(&parent, 1, 0);
    PriorityGroup unlimited(&parent, 0, 1000);

    EXPECT_TRUE(unlimited.TryTake());
    EXPECT_TRUE(oneSlot.TryTake());
    EXPECT_FALSE(oneSlot.TryTake()) << "own limit";
    EXPECT_TRUE(unlimited.TryTake());
    EXPECT_EQ(parent.GetTakenSlotCount(), 3);
    EXPECT_FALSE(unlimited.TryTake()) << "parent's limit";
    EXPECT_EQ(parent.FreeSlots(), 0);

    oneSlot.Release();
    EXPECT_EQ(oneSlot.GetTakenSlotCount(), 0);
    EXPECT_EQ(parent.GetTakenSlotCount(), 2);

    // A reservation holds back a slot of the group and of its parent.
    EXPECT_TRUE(oneSlot.Reserve());
    EXPECT_EQ(parent.GetReserved(), 1);
    EXPECT_EQ(oneSlot.FreeSlots(), 0);
    EXPECT_EQ(parent.FreeSlots(), 0);
    EXPECT_FALSE(oneSlot.Reserve());
    EXPECT_FALSE(unlimited.Reserve()) << "the parent is full with two taken and one reserved";
    // Taking consumes the reservation, here and in the parent.
    EXPECT_TRUE(oneSlot.TryTake());
    EXPECT_EQ(parent.GetReserved(), 0);
    EXPECT_EQ(oneSlot.GetReserved(), 0);
    EXPECT_EQ(oneSlot.GetTakenSlotCount(), 1);
    EXPECT_EQ(parent.GetTakenSlotCount(), 3);

    // A refusal of the parent leaves the child unchanged.
    PriorityGroup twoSlots(&parent, 2, 0);
    // twoSlots has room of its own, but the full parent refuses, and the refusal changes neither
    // its taken nor its reserved count. FreeSlots counts the parent and gives 0, while
    // FreeSlotsAtLeast gives 2.
    EXPECT_FALSE(twoSlots.TryTake());
    EXPECT_EQ(twoSlots.GetTakenSlotCount(), 0);
    EXPECT_FALSE(twoSlots.Reserve());
    EXPECT_EQ(twoSlots.GetReserved(), 0);
    EXPECT_EQ(twoSlots.FreeSlots(), 0);
    EXPECT_EQ(twoSlots.FreeSlotsAtLeast(), 2);
}

TEST(TaskManagerGroups, SlotLimitsHoldWithSixWorkers)
{
    struct Case
    {
        const char* name;
        int parentSlots; // 0: no parent
        int slots;
        int expectedHighest;
    };
    // Twelve 10 ms tasks on six workers. In the second case the 3-slot parent, not the unlimited
    // child, caps how many run at once.
    for (const Case& test : {Case{"one slot", 0, 1, 1}, Case{"unlimited child of a 3-slot parent", 3, 0, 3}})
    {
        std::unique_ptr<PriorityGroup> parent;
        if (test.parentSlots)
            parent = std::make_unique<PriorityGroup>(nullptr, std::uint8_t(test.parentSlots), 100);
        PriorityGroup group(parent.get(), std::uint8_t(test.slots), 1000);
        Concurrency concurrency;
        {
            // The manager is scoped so its workers are stopped and it is destroyed before the
            // counts are checked.
            TaskManager manager(nullptr, 6);
            for (int task = 0; task < 12; ++task)
                manager.Add(concurrency.Sleeper(std::chrono::milliseconds(10)), &group);
            manager.Drain();
            manager.StopThreads();
        }
        EXPECT_EQ(concurrency.highest.load(), test.expectedHighest) << test.name;
        // Every slot taken for a run has been given back once the queue is drained.
        EXPECT_EQ(group.GetTakenSlotCount(), 0) << test.name;
    }
}

TEST(TaskManagerErrors, WrapsWhatATaskThrows)
{
    // Builds the expected assertion text with the same file, line and expression that
    // FailAssertion receives, so the expectation follows whatever format that text has.
    const std::u16string assertionText = [] {
        std::unique_ptr<Korvane::Strings::WString> text(Korvane::Debug::MakeAssertionText(__FILE__, 7, "false"));
        return text->ToStd();
    }();
    struct Case
    {
        const char* name;
        std::function<void()> thrower;
        std::u16string expected; // the whole Describe() text
    };
    // In each row the manager wraps the thrown value in an Exception whose message names its kind.
    // A thrown Exception is chained below with its file and line, text of any string type is
    // quoted between guillemets, and bad_alloc and any other value get fixed messages.
    const std::vector<Case> cases = {
        {"engine exception", [] { throw new Exception(u"Cannot open «./x».", "loader.cpp", 12); },
         u"- <Exception>:\n  Fatal exception during task.\n\n- <Exception>:\nIn loader.cpp, l. 12\n  Cannot open «./x»."},
        {"assertion", [] { Korvane::Debug::FailAssertion(__FILE__, 7, "false"); },
         u"- <Exception>:\n  String thrown during task:\n«\n" + assertionText + u"\n»"},
        {"wide text", [] { throw u"bad"; }, u"- <Exception>:\n  String thrown during task:\n«\nbad\n»"},
        {"narrow text", [] { throw "bad"; }, u"- <Exception>:\n  String thrown during task:\n«\nbad\n»"},
        {"engine string", [] { throw Korvane::Strings::NString("bad"); },
         u"- <Exception>:\n  String thrown during task:\n«\nbad\n»"},
        {"out of memory", [] { throw std::bad_alloc(); },
         u"- <Exception>:\n  Out of memory during task."},
        {"anything else", [] { throw 42; }, u"- <Exception>:\n  Unknown error during task."},
    };
    for (const Case& test : cases)
    {
        TaskManager manager(nullptr, 0);
        std::atomic<int> destroyed{0};
        bool followerRan = false;
        manager.Add(new FunctionTask(
                        [&](FunctionTask& self) {
                            // The follower is added before the throw, to show that a failed task's
                            // followers never start.
                            self.AddFollower(new FunctionTask([&](FunctionTask&) { followerRan = true; }), nullptr);
                            test.thrower();
                        },
                        false, &destroyed),
                    nullptr);
        // The throw does not escape RunOne; the manager stores it as its error instead.
        manager.RunOne();
        ASSERT_TRUE(manager.HasError()) << test.name;
        // The failed task stays in the running list, is not deleted, and its follower
        // never starts.
        EXPECT_EQ(manager.PendingCount(), 1u) << test.name;
        EXPECT_EQ(destroyed.load(), 0) << test.name;
        EXPECT_FALSE(followerRan) << test.name;
        EXPECT_EQ(Korvane::Strings::ToUtf8(Describe(manager.TakeError())), Korvane::Strings::ToUtf8(test.expected))
            << test.name;
    }
}

TEST(TaskManagerErrors, KeepsOnlyTheFirstErrorAndTheDrainRethrowsIt)
{
    TaskManager manager(nullptr, 0);
    // One task at a time, so which one fails first does not depend on the queue's order
    // of tasks added within the same millisecond.
    manager.Add(new FunctionTask([](FunctionTask&) { throw new Exception(u"first"); }), nullptr);
    // Only the first error is kept, so the second task's error is dropped.
    manager.RunOne();
    manager.Add(new FunctionTask([](FunctionTask&) { throw new Exception(u"second"); }), nullptr);
    manager.RunOne();
    try
    {
        // Drain throws the stored Exception pointer; Describe then takes ownership of it and
        // deletes it.
        manager.Drain();
        FAIL() << "the drain must rethrow the task error";
    }
    catch (Exception* thrown)
    {
        EXPECT_THAT(Korvane::Strings::ToUtf8(Describe(thrown)), HasSubstr("first"));
    }
    EXPECT_FALSE(manager.HasError()) << "a taken error is not stored again";
}

TEST(TaskManagerRun, QuitClearsTheRunningFlagWhileWorkersFinishTheQueue)
{
    Korvane::Events::Event quit;
    Korvane::Events::Event otherEvent;
    // The manager is given the quit event. Posting another event leaves it running, while posting
    // quit clears IsRunning and calls the wake handler exactly once.
    TaskManager manager(&quit, 6);
    std::atomic<int> woken{0};
    manager.SetWakeHandler([&] { ++woken; });
    Gate gate;
    std::atomic<int> ran{0};
    for (int task = 0; task < 20; ++task)
        manager.Add(new FunctionTask([&](FunctionTask&) {
                        gate.Wait();
                        ++ran;
                    }),
                    nullptr);
    otherEvent.Post();
    EXPECT_TRUE(manager.IsRunning());
    quit.Post();
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_EQ(woken.load(), 1);
    // The workers are blocked in the gated tasks; opening the gate lets them finish even though
    // the manager has stopped running.
    gate.Open();
    // The stopped manager's workers still run what is queued; the drain takes the rest.
    manager.Drain();
    EXPECT_EQ(ran.load(), 20);
    manager.StopThreads();
    // StopThreads joins every worker, leaving none.
    EXPECT_EQ(manager.WorkerCount(), 0u);
}

TEST(TaskManagerRun, DrainRunsTheQueueOnTheCallingThread)
{
    TaskManager manager(nullptr, 0);
    std::vector<std::thread::id> threads;
    for (int task = 0; task < 5; ++task)
        manager.Add(new FunctionTask([&](FunctionTask& self) {
                        threads.push_back(std::this_thread::get_id());
                        // Only the first task run adds a follower, so 5 tasks plus 1 follower give
                        // 6 entries, all from this thread because the manager has no workers.
                        if (threads.size() == 1)
                            self.AddFollower(new FunctionTask([&](FunctionTask&) {
                                                 threads.push_back(std::this_thread::get_id());
                                             }),
                                             nullptr);
                    }),
                    nullptr);
    manager.Drain();
    EXPECT_EQ(threads.size(), 6u);
    EXPECT_TRUE(std::all_of(threads.begin(), threads.end(),
                            [](std::thread::id id) { return id == std::this_thread::get_id(); }));
}

TEST(TaskManagerRun, DrainReportsTasksThatCanNeverRun)
{
    PriorityGroup full(nullptr, 1, 0);
    ASSERT_TRUE(full.TryTake()); // held by someone who never gives it back
    // No workers: a worker could otherwise scan the first task of the circle before the
    // second is queued, and take the id it waits for as finished.
    TaskManager manager(nullptr, 0);
    auto* inFullGroup = new FunctionTask([](FunctionTask&) {});
    auto* circleA = new FunctionTask([](FunctionTask&) {});
    auto* circleB = new FunctionTask([](FunctionTask&) {});
    // The two tasks wait for each other's id, so neither can ever start.
    circleA->AddWaitFor(circleB->Id());
    circleB->AddWaitFor(circleA->Id());
    std::uint32_t fullId = inFullGroup->Id(), circleId = circleA->Id();
    manager.Add(inFullGroup, &full);
    manager.Add(circleA, nullptr);
    manager.Add(circleB, nullptr);
    try
    {
        // With a time limit, Drain throws an Exception once nothing starts or finishes for that
        // long. Its text lists each queued task and what blocks it: a full group, with taken and
        // total slots, or the id it waits for.
        manager.Drain(std::chrono::milliseconds(200));
        FAIL() << "the drain must give up";
    }
    catch (Exception* thrown)
    {
        std::string text = Korvane::Strings::ToUtf8(Describe(thrown));
        EXPECT_THAT(text, HasSubstr("no task started or finished for 200 ms"));
        EXPECT_THAT(text, HasSubstr("task " + std::to_string(fullId) + " is queued, in a group with 1 of 1 slots"));
        EXPECT_THAT(text, HasSubstr("task " + std::to_string(circleId) + " is queued, waiting for " +
                                        std::to_string(circleB->Id())));
    }
    // Giving up leaves all three tasks queued.
    EXPECT_EQ(manager.PendingCount(), 3u);
    manager.StopThreads();
}

TEST(TaskManagerRun, StopThreadsReportsAWorkerStuckInATask)
{
    Gate gate;
    TaskManager manager(nullptr, 2);
    std::atomic<bool> started{false};
    manager.Add(new FunctionTask([&](FunctionTask&) {
                    started = true;
                    gate.Wait();
                }),
                nullptr);
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    try
    {
        // The idle worker stops, but the one blocked at the gate does not, so StopThreads throws
        // after 100 ms and one worker remains.
        manager.StopThreads(std::chrono::milliseconds(100));
        FAIL() << "StopThreads must give up on the stuck worker";
    }
    catch (Exception* thrown)
    {
        std::string text = Korvane::Strings::ToUtf8(Describe(thrown));
        EXPECT_THAT(text, HasSubstr("Worker threads did not stop within 100 ms"));
        EXPECT_THAT(text, HasSubstr("is running"));
    }
    EXPECT_EQ(manager.WorkerCount(), 1u);
    // Opening the gate lets the stuck worker finish its task, so the untimed StopThreads can join
    // it.
    gate.Open();
    manager.StopThreads();
    EXPECT_EQ(manager.WorkerCount(), 0u);
}

TEST(TaskManagerRun, PausedWorkersTakeNoTaskUntilResumed)
{
    TaskManager manager(nullptr, 3);
    manager.PauseWorkers(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let each finish its step
    std::atomic<bool> ran{false};
    Gate done;
    manager.Add(new FunctionTask([&](FunctionTask&) {
                    ran = true;
                    done.Open();
                }),
                nullptr);
    // 100 ms without a run is taken as evidence that paused workers leave the queued task alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ran.load());
    // After resuming, a worker runs the task; done.Wait blocks until it has.
    manager.PauseWorkers(false);
    done.Wait();
    EXPECT_TRUE(ran.load());
}
