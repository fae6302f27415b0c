// What the frame benchmarks share: the scratch folder they write their fixtures to, the
// window with a device that presents without pacing, a world with its resource manager,
// the frame loop, the colour-changing clear-and-present reference frame and the ratio
// every figure is reported as. Each benchmark keeps its own scene and measurements.
#pragma once

#include "io/VirtualFileMan.h"
#include "platform/graphics/GraphicalManager.h"
#include "toolbox/entities/base/world/World.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace FrameBench
{

using Clock = std::chrono::steady_clock;

// Fixture files, written below the working folder.
void WriteText(const std::string& path, const std::string& text);
// A 64 × 64 picture of `colour` (ARGB); `noisy` fills it with a grey pattern of the
// colour's alpha instead.
void WritePng(const std::string& path, std::uint32_t colour, bool noisy = false);
// "data/NAME.png" and the material "data/NAME.nfmat" that shows it with `shading`.
void WriteMaterial(const std::string& name, std::uint32_t colour, const std::string& shading,
                   bool noisy = false);
// "data/NAME.nfobj": a small box of 12 triangles around the origin.
void WriteBox(Korvane::Core::VirtualFileMan& files, const std::string& name,
              const std::string& material);

// The text of a scene file: `entities` (the <Entity> elements) on a background of
// `colour` ("AARRGGBB").
std::string SceneFile(const std::string& colour, const std::string& entities);

// Draws through SDL's offscreen driver when there is no display.
void UseOffscreenWithoutDisplay();

// Creates the task manager (`workers` threads) and opens the window with presents
// unpaced, before any resource lives in the device's default pool; says in `problem`
// when the device kept its pacing.
std::unique_ptr<Korvane::Graphical::GraphicalManager> OpenUnpacedWindow(std::u16string_view title,
                                                                        int width, int height,
                                                                        int workers,
                                                                        std::string& problem);

// The window and its unpaced device, the file manager and the world. Whatever fails is
// said in `problem`.
struct FrameWorld
{
    std::unique_ptr<Korvane::Graphical::GraphicalManager> graphics;
    std::unique_ptr<Korvane::Core::VirtualFileMan> files;
    std::unique_ptr<Toolbox::Entities::Base::World> world;
    std::uint32_t clears = 0;
    std::string problem;
    // Milliseconds per reference frame, once measured.
    double referenceMilliseconds = 0.0;
    // The game time each world frame advances by, in milliseconds. Without a frame loop
    // around it the world's clock stands still (0, the default): no fade ends and no
    // character moves. A world created with a step reads it every frame.
    std::uint32_t frameStepMilliseconds = 0;

    // Everything a benchmark's fixture needs before it writes its files: SDL's offscreen
    // driver without a display, a scratch folder named after `prefix` as the working
    // folder, the window (OpenWindow) and the file manager. False when there is no
    // scratch folder.
    bool Open(const std::string& prefix, std::u16string_view title, int width, int height,
              int workers);

    // Makes a new scratch folder named after `prefix` the working folder; it is removed
    // by Finish.
    bool EnterScratchFolder(const std::string& prefix);
    // OpenUnpacedWindow, kept in `graphics`.
    void OpenWindow(std::u16string_view title, int width, int height, int workers);
    // The file manager of the working folder.
    void OpenFiles();
    // The world over `files`, with its resource manager and a free cursor.
    void CreateWorld();

    // Makes the scene the active one and draws frames until it is loaded; says
    // `failure` in `problem` when it is not loaded within `limit`.
    bool Show(std::u16string_view path, std::chrono::seconds limit = std::chrono::seconds(120),
              const char* failure = "the scene did not load");
    // One world frame, drawn and presented.
    void Frame();
    // The reference frame: a clear whose colour changes every frame (between `colour`
    // and its neighbour), so that every frame reaches the window, and present.
    void ClearFrame(std::uint32_t colour);
};

// Shows the scene, or marks the benchmark skipped with the reason; false when skipped.
bool ShowOrSkip(benchmark::State& state, FrameWorld& frames, std::u16string_view path);
// Measures the reference frame (ClearFrame of `colour`) into `referenceMilliseconds`,
// labelled with any problem, or marks the benchmark skipped when there is no window.
void MeasureReference(benchmark::State& state, FrameWorld& frames, std::uint32_t colour);

// Runs `draw` once per iteration; sets and returns the milliseconds per frame.
template <typename Draw> double MillisecondsPerFrame(benchmark::State& state, Draw draw)
{
    std::int64_t frames = 0;
    Clock::time_point start = Clock::now();
    for (auto _ : state)
    {
        draw();
        ++frames;
    }
    double milliseconds =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(frames);
    state.counters["ms_per_frame"] = milliseconds;
    return milliseconds;
}

// The counter `name`: `milliseconds` against the reference frame, once it was measured.
void ReportRatio(benchmark::State& state, double milliseconds, double referenceMilliseconds,
                 const char* name = "ratio");

// Runs the benchmarks, removes the scratch folder and ends the process without tearing
// down the world, its scene and the device (that teardown is not what is measured). The
// figures are flushed first, since quick_exit does not. With `strictArguments`, an
// argument the benchmark library does not know ends the run with 1.
[[noreturn]] void RunAndExit(int argumentCount, char** arguments, bool strictArguments = false);

} // namespace FrameBench
