// The task manager against oneTBB, both with six worker threads:
//  - throughput of empty tasks (tasks per second);
//  - fork-join: a task attaches 1,000 children and a follower; the time from adding
//    the task to the start of the follower.
// The four run in rounds (TASKS_BENCH_ROUNDS, default 5), so that the manager and
// oneTBB take turns while the machine's load drifts; after the rounds a table gives each
// manager figure as a ratio of oneTBB's in the same round, as the median of the rounds
// with the lowest and highest beside it.

#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{

constexpr int Workers = 6;
constexpr int EmptyTasksPerBatch = 10000;
constexpr int ChildCount = 1000;

// Counts finished tasks and lets the benchmark thread sleep until the last one.
class Countdown
{
public:
    void Reset(int count)
    {
        std::lock_guard<std::mutex> guard(lock);
        remaining = count;
    }
    void Done()
    {
        if (left.fetch_sub(1) == 1)
        {
            std::lock_guard<std::mutex> guard(lock);
            remaining = 0;
            finished.notify_all();
        }
    }
    void Start(int count)
    {
        left = count;
        Reset(count);
    }
    void Wait()
    {
        std::unique_lock<std::mutex> guard(lock);
        finished.wait(guard, [this] { return remaining == 0; });
    }

private:
    std::atomic<int> left{0};
    std::mutex lock;
    std::condition_variable finished;
    int remaining = 0;
};

class EmptyTask : public Korvane::Tasks::Task
{
public:
    explicit EmptyTask(Countdown& countdown) : countdown(countdown) {}
    void Run() override { countdown.Done(); }

private:
    Countdown& countdown;
};

class ForkTask : public Korvane::Tasks::Task
{
public:
    explicit ForkTask(Countdown& countdown) : countdown(countdown) {}
    void Run() override
    {
        for (int child = 0; child < ChildCount; ++child)
            AddChild(new ChildTask(), nullptr);
        AddFollower(new EmptyTask(countdown), nullptr);
    }

private:
    struct ChildTask : Korvane::Tasks::Task
    {
        void Run() override { benchmark::DoNotOptimize(this); }
    };
    Countdown& countdown;
};

void ManagerEmptyTasks(benchmark::State& state)
{
    Korvane::Core::TaskManager manager(nullptr, Workers);
    Countdown countdown;
    for (auto _ : state)
    {
        countdown.Start(EmptyTasksPerBatch);
        for (int task = 0; task < EmptyTasksPerBatch; ++task)
            manager.Add(new EmptyTask(countdown), nullptr);
        countdown.Wait();
    }
    state.SetItemsProcessed(state.iterations() * EmptyTasksPerBatch);
    manager.StopThreads();
}

void TbbEmptyTasks(benchmark::State& state)
{
    oneapi::tbb::task_arena arena(Workers);
    for (auto _ : state)
    {
        arena.execute([] {
            oneapi::tbb::task_group group;
            for (int task = 0; task < EmptyTasksPerBatch; ++task)
                group.run([] {});
            group.wait();
        });
    }
    state.SetItemsProcessed(state.iterations() * EmptyTasksPerBatch);
}

void ManagerForkJoin(benchmark::State& state)
{
    Korvane::Core::TaskManager manager(nullptr, Workers);
    Countdown countdown;
    for (auto _ : state)
    {
        countdown.Start(1);
        manager.Add(new ForkTask(countdown), nullptr);
        countdown.Wait();
    }
    manager.StopThreads();
}

void TbbForkJoin(benchmark::State& state)
{
    oneapi::tbb::task_arena arena(Workers);
    std::atomic<int> followers{0};
    for (auto _ : state)
    {
        arena.execute([&] {
            oneapi::tbb::task_group group;
            for (int child = 0; child < ChildCount; ++child)
                group.run([] {});
            group.wait();
            ++followers; // the follower starts once every child has finished
        });
    }
    benchmark::DoNotOptimize(followers.load());
}

BENCHMARK(ManagerEmptyTasks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TbbEmptyTasks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ManagerForkJoin)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(TbbForkJoin)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Keeps the real time per iteration of every run of the current round, and each round's
// ratios, for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime() / multiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }

    // Ends a round: its ratios join the table's.
    void EndRound()
    {
        auto figure = [this](const char* name) {
            auto found = seconds.find(name);
            return found == seconds.end() ? 0.0 : found->second;
        };
        double managerEmpty = figure("ManagerEmptyTasks"), tbbEmpty = figure("TbbEmptyTasks");
        double managerFork = figure("ManagerForkJoin"), tbbFork = figure("TbbForkJoin");
        if (managerEmpty > 0 && tbbEmpty > 0)
        {
            emptyRatios.push_back(tbbEmpty / managerEmpty);
            managerRates.push_back(EmptyTasksPerBatch / managerEmpty);
            tbbRates.push_back(EmptyTasksPerBatch / tbbEmpty);
        }
        if (managerFork > 0 && tbbFork > 0)
        {
            forkRatios.push_back(managerFork / tbbFork);
            managerForks.push_back(managerFork * 1e6);
            tbbForks.push_back(tbbFork * 1e6);
        }
        seconds.clear();
    }

    void PrintRatios() const
    {
        std::printf("\n%-44s %12s %12s %9s %9s %9s  (%zu rounds)\n", "figure (6 workers), medians",
                    "task manager", "oneTBB", "ratio", "lowest", "highest", emptyRatios.size());
        if (!emptyRatios.empty())
            std::printf("%-44s %12.0f %12.0f %8.3fx %8.3fx %8.3fx\n", "empty tasks per second",
                        Median(managerRates), Median(tbbRates), Median(emptyRatios), Lowest(emptyRatios),
                        Highest(emptyRatios));
        if (!forkRatios.empty())
            std::printf("%-44s %12.1f %12.1f %8.3fx %8.3fx %8.3fx\n",
                        "fork-join of 1,000: microseconds to follower", Median(managerForks),
                        Median(tbbForks), Median(forkRatios), Lowest(forkRatios), Highest(forkRatios));
        std::printf("(throughput ratio: manager / oneTBB, goal >= 0.5; time ratio: manager / oneTBB, goal "
                    "<= 3; each ratio taken within one round)\n");
        std::fflush(stdout);
    }

private:
    static double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        std::size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
    }
    static double Lowest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
    static double Highest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }
    static double multiplier(benchmark::TimeUnit unit)
    {
        switch (unit)
        {
        case benchmark::kNanosecond: return 1e9;
        case benchmark::kMicrosecond: return 1e6;
        case benchmark::kMillisecond: return 1e3;
        default: return 1.0;
        }
    }
    std::map<std::string, double> seconds;
    std::vector<double> emptyRatios, managerRates, tbbRates;
    std::vector<double> forkRatios, managerForks, tbbForks;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // oneTBB limits itself to the machine's cores unless told otherwise; the manager runs
    // six workers whatever the machine, so oneTBB gets six too.
    oneapi::tbb::global_control parallelism(oneapi::tbb::global_control::max_allowed_parallelism, Workers);
    int rounds = 5;
    if (const char* text = std::getenv("TASKS_BENCH_ROUNDS"))
        rounds = std::max(1, std::atoi(text));
    RatioReporter reporter;
    for (int round = 0; round < rounds; ++round)
    {
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.EndRound();
    }
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
