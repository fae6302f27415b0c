// The kitchen's frame at 1280 × 720 against a bare frame of the same size, in one run:
//   ClearPresent   clear and present (the reference frame; the colour changes every
//                  frame, so every frame reaches the window as a moving picture does)
//   Kitchen        one world frame of the kitchen by day (the character animating),
//                  drawn and presented, with the texture settings the game starts with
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

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/strings/String.h"
#include "core/tasks/TaskManager.h"
#include "game/entities/GameEntities.h"
#include "io/VirtualFileMan.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Direct3D.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/common/CommonEntities.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
namespace Base = Toolbox::Entities::Base;
namespace fs = std::filesystem;

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int LongRunFrames = 2000;
constexpr double SlowFrameMilliseconds = 100.0;

fs::path scratchFolder;

// CPU time of the whole process (the renderer's threads included), in milliseconds: on a
// shared machine it varies far less than the wall clock.
double ProcessCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

struct Bench
{
    std::unique_ptr<Korvane::Graphical::GraphicalManager> graphics;
    std::unique_ptr<Korvane::Core::VirtualFileMan> files;
    std::unique_ptr<Base::World> world;
    double referenceMilliseconds = 0.0;
    double referenceCpuMilliseconds = 0.0;
    std::uint32_t clears = 0;
    std::string problem;
    std::string renderer;
    std::uint32_t anisotropy = 0;
    bool shown = false;
    std::optional<int> qualityLevel;

    Bench()
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The game folder this build made, beside the benchmark programs' folder.
        fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
        fs::path kitchen = build / "game" / "data" / "kitchen";
        if (!fs::exists(kitchen / "Kitchen.xml"))
        {
            problem = "no kitchen in " + kitchen.string() + " (build the target game_data)";
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "kitchen-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
        {
            problem = "no scratch folder";
            return;
        }
        scratchFolder = pattern;
        fs::create_directory_symlink(build / "game" / "data", scratchFolder / "data");
        fs::current_path(scratchFolder);

        Toolbox::Entities::Common::CommonEntities::Link();
        Corvel::Worlds::GameEntities::Link();
        Korvane::Core::Root::Get()->CreateTaskManager();
        Korvane::Collections::KeyValues settings("Graphical");
        settings.SetWString("Title", u"Kitchen benchmark");
        settings.SetInt("Resolution/Window Width", Width);
        settings.SetInt("Resolution/Window Height", Height);
        graphics = std::make_unique<Korvane::Graphical::GraphicalManager>(settings);
        Korvane::Core::Root::Get()->SetGraphics(graphics.get());
        {
            Korvane::GPU::Device* device = graphics->GetDevice();
            std::lock_guard<Korvane::GPU::DeviceMutex> hold(device->Mutex());
            Korvane::GPU::PresentParameters parameters = device->GetPresentParameters();
            parameters.presentationInterval = Korvane::GPU::PresentInterval::Immediate;
            if (device->Reset(parameters) != Korvane::GPU::Result::Ok)
                problem = "the device kept its pacing";
            anisotropy = device->GetCapabilities().maxAnisotropy;
        }
        if (auto direct3D = Korvane::GPU::Direct3D::Create())
        {
            Korvane::GPU::AdapterIdentifier identifier;
            if (direct3D->GetAdapterIdentifier(0, identifier) == Korvane::GPU::Result::Ok)
                renderer = identifier.description;
        }

        files = std::make_unique<Korvane::Core::VirtualFileMan>();
        world = std::make_unique<Base::World>(files.get());
        world->CreateResourceMan();
        world->GetResourceMan()->Initialise();
        world->SetCursorFree(true);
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
        if (!world)
            return false;
        Base::Scene* scene = world->LoadScene(u"./data/kitchen/Kitchen.xml", false, false);
        world->SwitchToScene(scene);
        world->ReleaseScene(scene);
        auto deadline = Clock::now() + std::chrono::seconds(300);
        for (int frame = 0; frame < 3 || world->IsLoading() || world->GetActiveScene() != scene; ++frame)
        {
            if (Clock::now() > deadline)
            {
                problem = "the kitchen did not load";
                return false;
            }
            Frame();
            Korvane::Core::Root::Get()->GetTaskManager()->Drain();
        }
        shown = true;
        return true;
    }

    void Frame()
    {
        Korvane::GPU::Device* device = graphics->GetDevice();
        std::lock_guard<Korvane::GPU::DeviceMutex> hold(device->Mutex());
        device->BeginScene();
        world->Frame();
        device->EndScene();
        graphics->Present();
    }

    void ClearFrame()
    {
        Korvane::GPU::Device* device = graphics->GetDevice();
        std::lock_guard<Korvane::GPU::DeviceMutex> hold(device->Mutex());
        device->BeginScene();
        graphics->Clear(Korvane::Graphical::ClearFlags::Target | Korvane::Graphical::ClearFlags::Depth,
                        0xFF304050u ^ (clears++ & 1), 1.0f);
        device->EndScene();
        graphics->Present();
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
    bench.ClearFrame();
    std::int64_t frames = 0;
    double cpuStart = ProcessCpuMilliseconds();
    Clock::time_point start = Clock::now();
    for (auto _ : state)
    {
        bench.ClearFrame();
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
    if (bench.referenceMilliseconds > 0.0)
        state.counters["ratio"] = milliseconds / bench.referenceMilliseconds;
    if (bench.referenceCpuMilliseconds > 0.0)
        state.counters["cpu_ratio"] = cpuMilliseconds / bench.referenceCpuMilliseconds;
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
    if (bench.referenceMilliseconds > 0.0)
        state.counters["ratio"] = mean / bench.referenceMilliseconds;
    bench.Label(state);
}
BENCHMARK(Kitchen2000)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argumentCount, char** arguments)
{
    benchmark::Initialize(&argumentCount, arguments);
    if (benchmark::ReportUnrecognizedArguments(argumentCount, arguments))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!scratchFolder.empty())
    {
        std::error_code ignored;
        fs::remove_all(scratchFolder, ignored);
    }
    // The world, its scene and the device are left to the process's end, as in the
    // effects benchmark; the figures are flushed first, since quick_exit does not.
    std::fflush(nullptr);
    std::quick_exit(0);
}
