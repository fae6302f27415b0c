// The kitchen's frame at 1280 × 720 against a bare frame of the same size, in one run:
//   ClearPresent   clear and present (the reference frame; the colour changes every
//                  frame, so every frame reaches the window as a moving picture does)
//   Kitchen        one world frame of the kitchen by day (the character animating, the
//                  world's clock advancing 16 ms a frame, the opening fade from black
//                  over), drawn and presented, with the texture settings the game starts
//                  with
//   Kitchen2000    2,000 kitchen frames in a row, each timed: the worst frame (wall clock
//                  and process CPU time), the frames above 100 ms and the mean
// Each reports milliseconds per frame and its ratio to the reference frame ("ratio"; goal
// at most 3), the process's CPU time per frame (the renderer's threads included, not the
// X server's) and its ratio ("cpu_ratio", steadier on a shared machine), and the
// device's renderer and anisotropy (1 on a software rasteriser). KITCHEN_QUALITY=LEVEL
// (-3 .. 1) draws with another texture quality level than the game's default.
//
// The scene is the game's kitchen with its own entities (the character, the clock, the
// glass, the candle's flame and smoke), from the game folder of this build (the target
// game_data must have been built). The device presents without pacing, so
// the figures are the frames' own. Runs on the display it finds (Xvfb: xvfb-run -a -s
// "-screen 0 1280x1024x24"), and on SDL's offscreen driver when there is none.

#include "FrameBenchSupport.h"

#include "game/entities/GameEntities.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Direct3D.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/common/CommonEntities.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace
{

using namespace FrameBench;
namespace Base = Toolbox::Entities::Base;
namespace fs = std::filesystem;

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int LongRunFrames = 2000;
constexpr double SlowFrameMilliseconds = 100.0;
// The game time a frame advances by (a game at 60 frames a second), and the game time
// drawn before any frame is measured: the scene's opening fade from black is over.
constexpr std::uint32_t FrameStepMilliseconds = 16;
constexpr std::uint32_t SettleMilliseconds = 3000;
constexpr std::uint32_t SettleStepMilliseconds = 100;

// CPU time of the whole process (the renderer's threads included), in milliseconds: on a
// shared machine it varies far less than the wall clock.
double ProcessCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

struct Bench : FrameBench::FrameWorld
{
    double referenceCpuMilliseconds = 0.0;
    std::string renderer;
    std::uint32_t anisotropy = 0;
    bool shown = false;
    std::optional<int> qualityLevel;

    Bench()
    {
        FrameBench::UseOffscreenWithoutDisplay();
        // The game folder this build made, beside the benchmark programs' folder.
        fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
        fs::path kitchen = build / "game" / "data" / "kitchen";
        if (!fs::exists(kitchen / "Kitchen.xml"))
        {
            problem = "no kitchen in " + kitchen.string() + " (build the target game_data)";
            return;
        }
        if (!EnterScratchFolder("kitchen-bench"))
            return;
        fs::create_directory_symlink(build / "game" / "data", fs::current_path() / "data");

        Toolbox::Entities::Common::CommonEntities::Link();
        Corvel::Worlds::GameEntities::Link();
        OpenWindow(u"Kitchen benchmark", Width, Height, 6);
        {
            Korvane::GPU::Device* device = graphics->GetDevice();
            std::lock_guard<Korvane::GPU::DeviceMutex> hold(device->Mutex());
            anisotropy = device->GetCapabilities().maxAnisotropy;
        }
        if (auto direct3D = Korvane::GPU::Direct3D::Create())
        {
            Korvane::GPU::AdapterIdentifier identifier;
            if (direct3D->GetAdapterIdentifier(0, identifier) == Korvane::GPU::Result::Ok)
                renderer = identifier.description;
        }

        OpenFiles();
        frameStepMilliseconds = FrameStepMilliseconds;
        CreateWorld();
        // KITCHEN_QUALITY=LEVEL draws with another texture quality level than the one
        // the game starts with (-3 .. 1).
        if (const char* level = std::getenv("KITCHEN_QUALITY"))
        {
            Base::World::TextureQuality quality{};
            if (Base::World::LookUpTextureQuality(std::atoi(level), quality))
            {
                world->GetResourceMan()->SetTextureSize(quality.sizeBias, quality.minimumSize);
                world->GetResourceMan()->SetTextureFilter(quality.filter, quality.filter, quality.anisotropy);
                qualityLevel = std::atoi(level);
            }
        }
    }

    // Makes the kitchen the active scene and draws frames until it is loaded.
    bool Show()
    {
        if (shown)
            return true;
        shown = FrameWorld::Show(u"./data/kitchen/Kitchen.xml", std::chrono::seconds(300),
                                 "the kitchen did not load");
        if (shown)
        {
            frameStepMilliseconds = SettleStepMilliseconds;
            for (std::uint32_t time = 0; time < SettleMilliseconds; time += SettleStepMilliseconds)
                Frame();
            frameStepMilliseconds = FrameStepMilliseconds;
        }
        return shown;
    }

    void Label(benchmark::State& state) const
    {
        state.SetLabel(renderer + ", anisotropy " + std::to_string(anisotropy) +
                       (qualityLevel ? ", quality " + std::to_string(*qualityLevel) : "") +
                       (problem.empty() ? "" : ", " + problem));
    }
};

Bench& Shared()
{
    static Bench bench;
    return bench;
}

void ClearPresent(benchmark::State& state)
{
    Bench& bench = Shared();
    if (!bench.graphics)
    {
        state.SkipWithError(bench.problem.c_str());
        return;
    }
    bench.ClearFrame(0xFF304050u);
    std::int64_t frames = 0;
    double cpuStart = ProcessCpuMilliseconds();
    Clock::time_point start = Clock::now();
    for (auto _ : state)
    {
        bench.ClearFrame(0xFF304050u);
        ++frames;
    }
    bench.referenceMilliseconds =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(frames);
    bench.referenceCpuMilliseconds = (ProcessCpuMilliseconds() - cpuStart) / double(frames);
    state.counters["ms_per_frame"] = bench.referenceMilliseconds;
    state.counters["cpu_ms_per_frame"] = bench.referenceCpuMilliseconds;
    bench.Label(state);
}
BENCHMARK(ClearPresent)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void Kitchen(benchmark::State& state)
{
    Bench& bench = Shared();
    if (!bench.Show())
    {
        state.SkipWithError(bench.problem.empty() ? "no world" : bench.problem.c_str());
        return;
    }
    std::int64_t frames = 0;
    double cpuStart = ProcessCpuMilliseconds();
    Clock::time_point start = Clock::now();
    for (auto _ : state)
    {
        bench.Frame();
        ++frames;
    }
    double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(frames);
    double cpuMilliseconds = (ProcessCpuMilliseconds() - cpuStart) / double(frames);
    state.counters["ms_per_frame"] = milliseconds;
    state.counters["cpu_ms_per_frame"] = cpuMilliseconds;
    ReportRatio(state, milliseconds, bench.referenceMilliseconds);
    ReportRatio(state, cpuMilliseconds, bench.referenceCpuMilliseconds, "cpu_ratio");
    bench.Label(state);
}
BENCHMARK(Kitchen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void Kitchen2000(benchmark::State& state)
{
    Bench& bench = Shared();
    if (!bench.Show())
    {
        state.SkipWithError(bench.problem.empty() ? "no world" : bench.problem.c_str());
        return;
    }
    double worst = 0.0;
    double worstCpu = 0.0;
    double total = 0.0;
    int slow = 0;
    for (auto _ : state)
    {
        for (int frame = 0; frame < LongRunFrames; ++frame)
        {
            double cpuStart = ProcessCpuMilliseconds();
            Clock::time_point start = Clock::now();
            bench.Frame();
            double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            worst = std::max(worst, milliseconds);
            worstCpu = std::max(worstCpu, ProcessCpuMilliseconds() - cpuStart);
            total += milliseconds;
            slow += milliseconds > SlowFrameMilliseconds ? 1 : 0;
        }
    }
    double mean = total / (double(state.iterations()) * LongRunFrames);
    state.counters["frames"] = double(state.iterations()) * LongRunFrames;
    state.counters["worst_ms"] = worst;
    // A frame that spins in the renderer costs CPU time; one that waited for a core on a
    // busy machine does not.
    state.counters["worst_cpu_ms"] = worstCpu;
    state.counters["frames_over_100ms"] = slow;
    state.counters["ms_per_frame"] = mean;
    ReportRatio(state, mean, bench.referenceMilliseconds);
    bench.Label(state);
}
BENCHMARK(Kitchen2000)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// KitchenBreakdown (with KITCHEN_BREAKDOWN=1 in the environment): the kitchen frame with one
// drawn entity hidden at a time, as a ratio to the whole kitchen frame of the same run, so
// the figure says what each entity costs ("without" < 1: that entity costs 1 − without of
// the frame). CPU time per frame, the least of a few runs.
void KitchenBreakdown(benchmark::State& state)
{
    Bench& bench = Shared();
    if (!bench.Show())
    {
        state.SkipWithError(bench.problem.empty() ? "no world" : bench.problem.c_str());
        return;
    }
    Base::Scene* scene = bench.world->GetActiveScene();
    // The least CPU time per frame over a few runs of frames: on a shared machine the
    // least is the steadiest figure.
    auto timeFrames = [&bench]()
    {
        double best = 1e9;
        for (int run = 0; run < 4; ++run)
        {
            double cpuStart = ProcessCpuMilliseconds();
            for (int frame = 0; frame < 8; ++frame)
                bench.Frame();
            best = std::min(best, (ProcessCpuMilliseconds() - cpuStart) / 8.0);
        }
        return best;
    };
    for (auto _ : state)
    {
        std::vector<Base::IEntity*> drawn;
        for (auto* entity : scene->GetEntities())
        {
            auto* settings = entity->GetRenderSettings();
            if (settings && settings->IsRendable() && !entity->IsHidden())
                drawn.push_back(entity);
        }
        timeFrames();
        double whole = timeFrames();
        for (auto* entity : drawn)
            entity->SetHidden(true);
        double none = timeFrames();
        for (auto* entity : drawn)
            entity->SetHidden(false);
        std::printf("whole kitchen frame: %.2f ms of CPU; with nothing drawn: %.2f ms (%.3f)\n",
                    whole, none, none / whole);
        for (auto* entity : drawn)
        {
            entity->SetHidden(true);
            double without = timeFrames();
            entity->SetHidden(false);
            std::string name;
            for (char16_t c : entity->GetName().value_or(u"?"))
                name += c < 128 ? char(c) : '?';
            std::printf("  without %-24s %.2f ms  (%.3f of the frame)\n", name.c_str(), without,
                        without / whole);
        }
        std::fflush(stdout);
    }
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (std::getenv("KITCHEN_BREAKDOWN"))
        benchmark::RegisterBenchmark("KitchenBreakdown", KitchenBreakdown)
            ->Unit(benchmark::kSecond)
            ->UseRealTime()
            ->Iterations(1);
    FrameBench::RunAndExit(argumentCount, arguments, true);
}
