// The game's frame cycle as it runs: the real launch (the game's settings, launch
// interface and startup task) in this process, showing its start screen, cleared to the
// game's colour every frame and presented. Reported:
//   fps             frames presented per second, measured over `MeasureSeconds`
//                   (goal: the display's refresh rate)
//   swaps_per_s     frames that reached the window per second: a frame that shows what
//                   the window already shows is not swapped again, so a still start
//                   screen is swapped once and then only when the window is exposed
//   cpu_percent     CPU time of the whole process (every thread) per wall second, in
//                   percent of one core (goal: under 5)
//   wakeups_per_s   voluntary context switches of every thread per wall second: how often
//                   a thread of the process went to sleep and was woken again
//   first_frame_ms  milliseconds from the program's start to its first presented frame
// The engine root exists once per process, so the cycle runs once (one iteration).
//
// For comparison, DeviceFrameOnly then draws the same frame (clear and present on a
// 400 × 500 window, paced by the device) from one thread without the frame cycle: what
// is left of the game's figures beyond it is the cost of the tasks, the input chain and
// the main loop. DeviceFrameChanging does the same with a clear colour that changes
// every frame, so every frame is copied to the window and swapped: the cost of a
// picture that moves (a world, a menu animating) at this size on this driver.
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

#include <sys/resource.h>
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

double WakeUps()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_nvcsw);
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
    double swapsPerSecond = 0;
    double wakeUpsPerSecond = 0;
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
        Korvane::GPU::Device* device = Root::Get()->GetGraphics()->GetDevice();
        std::uint64_t framesBefore = environment->GetFramesPresented();
        std::uint64_t swapsBefore = device->SwapCount();
        double cpuBefore = ProcessCpuSeconds();
        double wakeUpsBefore = WakeUps();
        Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(MeasureSeconds));
        double wall = std::chrono::duration<double>(Clock::now() - start).count();
        figures.fps = double(environment->GetFramesPresented() - framesBefore) / wall;
        figures.swapsPerSecond = double(device->SwapCount() - swapsBefore) / wall;
        figures.cpuPercent = 100.0 * (ProcessCpuSeconds() - cpuBefore) / wall;
        // Less this thread's own sleep.
        figures.wakeUpsPerSecond = (WakeUps() - wakeUpsBefore - 1) / wall;
        figures.measured = true;
    }
    Root::Get()->CloseRequested().Post();
}

// Clears and presents on one thread for `MeasureSeconds`, the colour of each frame
// chosen by `colourOf` (frame number).
template <typename ColourOf> void DeviceFrames(benchmark::State& state, ColourOf colourOf)
{
    using namespace Korvane::Graphical;
    Korvane::Collections::KeyValues settings("Graphical");
    settings.SetInt("Resolution/Window Width", 400);
    settings.SetInt("Resolution/Window Height", 500);
    std::uint64_t frames = 0;
    std::uint64_t swaps = 0;
    double cpu = 0;
    double wakeUps = 0;
    double wall = 0;
    for (auto _ : state)
    {
        GraphicalManager graphics(settings);
        Korvane::GPU::Device* device = graphics.GetDevice();
        Clock::time_point start = Clock::now();
        Clock::time_point end = start + std::chrono::seconds(MeasureSeconds);
        double cpuBefore = ProcessCpuSeconds();
        double wakeUpsBefore = WakeUps();
        std::uint64_t swapsBefore = device->SwapCount();
        while (Clock::now() < end)
        {
            {
                std::lock_guard<Korvane::GPU::DeviceMutex> hold(device->Mutex());
                device->BeginScene();
                graphics.Clear(ClearFlags::Target | ClearFlags::Depth, colourOf(frames), 1.0f);
                device->EndScene();
                graphics.Present();
            }
            ++frames;
        }
        cpu = ProcessCpuSeconds() - cpuBefore;
        wakeUps = WakeUps() - wakeUpsBefore;
        swaps = device->SwapCount() - swapsBefore;
        wall = std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["fps"] = double(frames) / wall;
    state.counters["swaps_per_s"] = double(swaps) / wall;
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["wakeups_per_s"] = wakeUps / wall;
}

void DeviceFrameOnly(benchmark::State& state)
{
    DeviceFrames(state, [](std::uint64_t) { return Corvel::Tasks::Startup::ClearColour; });
}

void DeviceFrameChanging(benchmark::State& state)
{
    // Two colours a step apart: every frame differs from the one the window shows.
    DeviceFrames(state, [](std::uint64_t frame) {
        return Corvel::Tasks::Startup::ClearColour + std::uint32_t(frame & 1);
    });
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
    state.counters["swaps_per_s"] = figures.swapsPerSecond;
    state.counters["cpu_percent"] = figures.cpuPercent;
    state.counters["wakeups_per_s"] = figures.wakeUpsPerSecond;
    state.counters["first_frame_ms"] = figures.firstFrameMilliseconds;
}

} // namespace

// The game first: its first frame is timed from the start of the process.
BENCHMARK(GameFrameCycle)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(DeviceFrameOnly)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(DeviceFrameChanging)->Iterations(1)->Unit(benchmark::kSecond);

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
