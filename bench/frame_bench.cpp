// The game's frame cycle as it runs: the real launch (the game's settings, launch
// interface and startup task) in this process, showing its start screen, cleared to the
// game's colour every frame and presented. Reported:
//   fps             frames presented per second, measured over `MeasureSeconds`
//                   (goal: the display's refresh rate)
//   cpu_percent     CPU time of the whole process (every thread) per wall second, in
//                   percent of one core (goal: under 5)
//   first_frame_ms  milliseconds from the program's start to its first presented frame
// The engine root exists once per process, so the cycle runs once (one iteration).
//
// For comparison, DeviceFrameOnly then draws the same frame (clear and present on a
// 400 × 500 window, paced by the device) from one thread without the frame cycle: what
// is left of the game's figures beyond it is the cost of the tasks, the input chain and
// the main loop.
// Run under Xvfb (xvfb-run -a -s "-screen 0 1280x1024x24"); without a display it runs
// on SDL's offscreen driver.

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/gpu/Device.h"
#include "game/GameLaunch.h"
#include "game/tasks/LaunchInterface.h"
#include "game/tasks/Startup.h"
#include "toolbox/core/Environment.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;
using Korvane::Core::Root;
using Toolbox::Core::Environment;

constexpr int MeasureSeconds = 5;
constexpr auto SettleTime = std::chrono::seconds(1);
constexpr auto PollInterval = std::chrono::milliseconds(5);

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The game reads ./language and writes ./user: it runs in a fresh folder beside a link
// to the language files the build made for the game.
std::filesystem::path EnterGameFolder()
{
    namespace fs = std::filesystem;
    fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    fs::path folder = fs::temp_directory_path() / ("frame_bench." + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::create_directory_symlink(build / "game" / "language", folder / "language");
    fs::current_path(folder);
    return folder;
}

struct Figures
{
    double fps = 0;
    double cpuPercent = 0;
    double firstFrameMilliseconds = 0;
    bool measured = false;
};

// Waits on a side thread for the first frame, measures, then asks the program to close.
void Measure(Figures& figures)
{
    Environment* environment = nullptr;
    auto giveUp = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < giveUp)
    {
        environment = Environment::Current();
        if (environment && environment->GetFramesPresented() > 0)
            break;
        std::this_thread::sleep_for(PollInterval);
    }
    if (environment && environment->GetFramesPresented() > 0)
    {
        figures.firstFrameMilliseconds = environment->GetFirstFrameTime();
        std::this_thread::sleep_for(SettleTime);
        std::uint64_t framesBefore = environment->GetFramesPresented();
        double cpuBefore = ProcessCpuSeconds();
        Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(MeasureSeconds));
        double wall = std::chrono::duration<double>(Clock::now() - start).count();
        figures.fps = double(environment->GetFramesPresented() - framesBefore) / wall;
        figures.cpuPercent = 100.0 * (ProcessCpuSeconds() - cpuBefore) / wall;
        figures.measured = true;
    }
    Root::Get()->CloseRequested().Post();
}

void DeviceFrameOnly(benchmark::State& state)
{
    using namespace Korvane::Graphical;
    Korvane::Collections::KeyValues settings("Graphical");
    settings.SetInt("Resolution/Window Width", 400);
    settings.SetInt("Resolution/Window Height", 500);
    std::uint64_t frames = 0;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state)
    {
        GraphicalManager graphics(settings);
        Korvane::GPU::Device* device = graphics.GetDevice();
        Clock::time_point start = Clock::now();
        Clock::time_point end = start + std::chrono::seconds(MeasureSeconds);
        double cpuBefore = ProcessCpuSeconds();
        while (Clock::now() < end)
        {
            {
                std::lock_guard<Korvane::GPU::DeviceMutex> hold(device->Mutex());
                device->BeginScene();
                graphics.Clear(ClearFlags::Target | ClearFlags::Depth, Corvel::Tasks::Startup::ClearColour, 1.0f);
                device->EndScene();
                graphics.Present();
            }
            ++frames;
        }
        cpu = ProcessCpuSeconds() - cpuBefore;
        wall = std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["fps"] = double(frames) / wall;
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
}

void GameFrameCycle(benchmark::State& state)
{
    Figures figures;
    for (auto _ : state)
    {
        std::thread measuring(Measure, std::ref(figures));
        int status = Root::RunProgram(Corvel::GameTitle, [] {
            std::unique_ptr<Korvane::Collections::KeyValues> settings = Corvel::BuildLaunchSettings();
            Root::Get()->Launch(settings.get(), new Corvel::Tasks::LaunchInterface(), new Corvel::Tasks::Startup());
        });
        measuring.join();
        if (status != 0 || !figures.measured)
        {
            state.SkipWithError("the game did not show frames and close cleanly");
            return;
        }
    }
    state.counters["fps"] = figures.fps;
    state.counters["cpu_percent"] = figures.cpuPercent;
    state.counters["first_frame_ms"] = figures.firstFrameMilliseconds;
}

} // namespace

// The game first: its first frame is timed from the start of the process.
BENCHMARK(GameFrameCycle)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(DeviceFrameOnly)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::filesystem::path folder = EnterGameFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    // Workers and the engine root outlive the run by design: end without running static
    // destructors under them.
    std::fflush(nullptr);
    std::quick_exit(0);
}
