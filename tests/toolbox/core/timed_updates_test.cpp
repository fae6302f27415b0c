// The environment's timed updates: the walk over the timed list, and scheduling.

#include "core/Clock.h"
#include "core/Root.h"
#include "toolbox/core/Environment.h"
#include "toolbox/core/TimedElement.h"
#include "toolbox/tools/RenderColours.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

using Toolbox::Core::Environment;
using Toolbox::Core::TimedElement;

namespace
{

// Appends its name to a shared log on every update, then runs its action.
class Recorder : public TimedElement
{
public:
    Recorder(std::string name, std::string& log) : name(std::move(name)), log(log) {}
    void TimedUpdate() override
    {
        log += name;
        if (action)
            action();
    }
    std::function<void()> action;

private:
    std::string name;
    std::string& log;
};

class TimedUpdates : public testing::Test
{
protected:
    Environment environment;
    std::string log;
};

TEST_F(TimedUpdates, AnElementThatUnschedulesItselfIsNotCalledAgainAndSkipsNoOther)
{
    Recorder first("a", log), second("b", log), third("c", log);
    for (Recorder* element : {&first, &second, &third})
        environment.ScheduleTimed(element, 0);
    second.action = [&] { environment.ScheduleTimed(&second, TimedElement::NotScheduled); };
    environment.RunTimedUpdates();
    EXPECT_EQ(log, "abc");
    EXPECT_FALSE(environment.IsTimed(&second));
    EXPECT_EQ(second.GetDueTime(), 0u);
    EXPECT_EQ(second.GetPeriod(), TimedElement::NotScheduled);
    environment.RunTimedUpdates();
    EXPECT_EQ(log, "abcac");
}

TEST_F(TimedUpdates, UpdatesAndHoldersOfAnElementsLockMayScheduleElements)
{
    Recorder first("a", log), later("z", log);
    environment.ScheduleTimed(&first, 0);
    first.action = [&] {
        environment.ScheduleTimed(&later, 0);
        environment.ScheduleTimed(&first, TimedElement::NotScheduled);
    };
    environment.RunTimedUpdates();
    EXPECT_EQ(log.substr(0, 1), "a");
    EXPECT_TRUE(environment.IsTimed(&later));
    EXPECT_FALSE(environment.IsTimed(&first));

    // A thread that holds an element's lock schedules it while another thread walks the
    // list and reaches that element: the walk never holds the list's lock and an
    // element's at once, so neither waits for the other for ever.
    std::atomic<bool> stop{false};
    std::thread walker([&] {
        while (!stop)
            environment.RunTimedUpdates();
    });
    for (int round = 0; round < 2000; ++round)
    {
        Korvane::Threads::Guard guard(later.TimedLock());
        environment.ScheduleTimed(&later, 0);
    }
    stop = true;
    walker.join();
    EXPECT_TRUE(environment.IsTimed(&later));
}

TEST_F(TimedUpdates, InactiveUnscheduledAndNotYetDueElementsAreSkipped)
{
    Recorder idle("0", log), closed("3", log), active("1", log), notDue("n", log);
    idle.SetTimedState(0);
    closed.SetTimedState(3);
    active.SetTimedState(2);
    for (Recorder* element : {&idle, &closed, &active})
        environment.ScheduleTimed(element, 0);
    environment.ScheduleTimed(&notDue, 60000);
    environment.RunTimedUpdates();
    EXPECT_EQ(log, "1");
    // Scheduling again keeps one entry, with the new period.
    environment.ScheduleTimed(&active, 0);
    environment.RunTimedUpdates();
    EXPECT_EQ(log, "11");
}

TEST_F(TimedUpdates, ASlowUpdateIsDueAgainWithoutLaggingBehind)
{
    Recorder slow("s", log);
    environment.ScheduleTimed(&slow, 5);
    std::uint32_t scheduled = slow.GetDueTime();
    // Let the schedule fall behind, then have an update take longer than its period.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    slow.action = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    std::uint32_t walkStart = Korvane::Core::MillisecondsSinceStart();
    environment.RunTimedUpdates();
    EXPECT_EQ(log, "s");
    // Due at the walk's time, not at the old due time plus one period.
    EXPECT_GE(slow.GetDueTime(), walkStart);
    EXPECT_GT(slow.GetDueTime(), scheduled + 5);
    // So the next walk, which reaches it at or after that time, calls it again.
    slow.action = nullptr;
    environment.RunTimedUpdates();
    EXPECT_EQ(log, "ss");
}

TEST(RenderColours, AFixedColourOrTheCyclingOne)
{
    Toolbox::Tools::RenderColours fixed(0xFF211917);
    EXPECT_EQ(fixed.ColourAt(0), 0xFF211917u);
    EXPECT_EQ(fixed.ColourAt(123456), 0xFF211917u);
    EXPECT_TRUE(fixed.ReadyToClose());

    Toolbox::Tools::RenderColours cycling(0);
    struct Row
    {
        std::uint32_t milliseconds;
        std::uint32_t colour;
    };
    const Row table[] = {
        {0, 0xAA0000},
        {9, 0xAA0000},
        {10, 0xAA0001},
        {2559, 0xAA00FF},
        {655340, 0xAAFFFE}, // 65534: the largest value of the cycle
        {655350, 0xAA0000}, // 65535 wraps to 0
    };
    for (const Row& row : table)
        EXPECT_EQ(cycling.ColourAt(row.milliseconds), row.colour) << row.milliseconds;
}

} // namespace

namespace
{

// Retires itself from its own update; its destructor reports whether the walk still
// held its lock (tried from another thread, as the lock is re-entrant) and counts.
class SelfRetiring : public TimedElement
{
public:
    SelfRetiring(Environment& environment, std::string& log) : environment(environment), log(log) {}
    ~SelfRetiring() override
    {
        bool free = false;
        std::thread probe([&] {
            free = TimedLock().TryEnter();
            if (free)
                TimedLock().Leave();
        });
        probe.join();
        log += free ? "[deleted]" : "[deleted while locked]";
    }
    void TimedUpdate() override
    {
        log += "r";
        environment.RetireTimed(this);
    }

private:
    Environment& environment;
    std::string& log;
};

} // namespace

TEST_F(TimedUpdates, AnElementThatRetiresInItsUpdateIsDeletedAfterTheWalkLetGoOfIt)
{
    Recorder before("a", log), after("c", log);
    environment.ScheduleTimed(&before, 0);
    auto* retiring = new SelfRetiring(environment, log);
    environment.ScheduleTimed(retiring, 0);
    environment.ScheduleTimed(&after, 0);
    environment.RunTimedUpdates();
    EXPECT_EQ(log, "arc[deleted]");
    EXPECT_EQ(environment.RetiredCount(), 0u);
    environment.RunTimedUpdates();
    EXPECT_EQ(log, "arc[deleted]ac");

    // Retired outside a walk (a menu closing from a GUI event): deleted by the next walk,
    // or with the environment.
    auto* waiting = new SelfRetiring(environment, log);
    environment.RetireTimed(waiting);
    EXPECT_EQ(environment.RetiredCount(), 1u);
    log.clear();
    environment.RunTimedUpdates();
    EXPECT_EQ(log, "ac[deleted]");
    {
        Environment other;
        environment.RetireTimed(nullptr);
        other.RetireTimed(new SelfRetiring(other, log));
    }
    EXPECT_EQ(log, "ac[deleted][deleted]");
}
