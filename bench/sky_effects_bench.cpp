// The cost of the night kitchen's procedural effects, against a bare frame:
//   ClearPresent   clear and present (the reference frame; the colour changes every
//                  frame, so every frame reaches the window as a moving picture does)
//   NightEffects   one world frame of a scene with a candle flame, a smoke at full
//                  intensity (its ribbon grown for fifteen seconds first), 100 stars and
//                  10 aircraft in view, then present
// NightEffects reports milliseconds per frame, its ratio to the reference frame ("ratio")
// and the smoke's particles. (A frame that does not change may not reach the window, so
// the effects frame, whose stars twinkle, is measured against a clear whose colour
// changes, not against an empty scene.)
// Runs on the display it finds (Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24"), and on
// SDL's offscreen driver when there is none.

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/tasks/TaskManager.h"
#include "game/entities/CigaretteSmoke.h"
#include "game/entities/GameEntities.h"
#include "game/entities/Planes.h"
#include "io/VirtualFileMan.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/GraphicalManager.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/common/CommonEntities.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

namespace
{

using Clock = std::chrono::steady_clock;
namespace Base = Toolbox::Entities::Base;

std::filesystem::path scratchFolder;

void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A soft white dot, as the flame's and the lights' textures are.
void WriteGlow(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FIBITMAP* image = FreeImage_Allocate(32, 32, 32);
    for (unsigned y = 0; y < 32; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(image, int(y));
        for (unsigned x = 0; x < 32; ++x)
        {
            int dx = int(x) - 16, dy = int(y) - 16;
            BYTE alpha = BYTE(std::max(0, 255 - (dx * dx + dy * dy)));
            row[x * 4 + FI_RGBA_RED] = row[x * 4 + FI_RGBA_GREEN] = row[x * 4 + FI_RGBA_BLUE] = 255;
            row[x * 4 + FI_RGBA_ALPHA] = alpha;
        }
    }
    FreeImage_Save(FIF_PNG, image, path.c_str(), 0);
    FreeImage_Unload(image);
}

std::string FixtureScene()
{
    std::string entities =
        R"(<Entity type="Viewpoint" id="camera"><Position location="0 1 -1" lookat="0 1.4 1"/><Viewpoint fov="0.8"/></Entity>)";
    entities +=
        R"(<Entity type="CandleFlame" id="flame"><Position location="0 0.9 0"/><CandleFlame material="data/glow" scale="0.01"/></Entity>)"
        R"(<Entity type="CigaretteSmoke" id="smoke"><Position location="0 0.95 0"/><CigaretteSmoke startActive="yes" scale="0.01"/></Entity>)"
        R"(<Entity type="Stars" id="stars"><Stars count="100" area="0 360 90 0" material="data/glow"/></Entity>)"
        R"(<Entity type="Planes" id="planes"><Planes chance="1000000000" material="data/glow"/></Entity>)";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Scene><Meta><Background "
           "colour=\"FF06070E\"/></Meta>"
           "<Entities>" +
           entities + "</Entities></Scene>";
}

struct Bench
{
    std::unique_ptr<Korvane::Graphical::GraphicalManager> graphics;
    std::unique_ptr<Korvane::Core::VirtualFileMan> files;
    std::unique_ptr<Base::World> world;
    double referenceMilliseconds = 0.0;
    std::uint32_t clears = 0;
    std::string problem;

    Bench()
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sky-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
        {
            problem = "no scratch folder";
            return;
        }
        scratchFolder = pattern;
        std::filesystem::current_path(scratchFolder);
        Toolbox::Entities::Common::CommonEntities::Link();
        Corvel::Worlds::GameEntities::Link();
        Korvane::Core::Root::Get()->CreateTaskManager(3);

        Korvane::Collections::KeyValues settings("Graphical");
        settings.SetWString("Title", u"Sky effects benchmark");
        settings.SetInt("Resolution/Window Width", 800);
        settings.SetInt("Resolution/Window Height", 600);
        graphics = std::make_unique<Korvane::Graphical::GraphicalManager>(settings);
        Korvane::Core::Root::Get()->SetGraphics(graphics.get());
        {
            Korvane::GPU::Device* device = graphics->GetDevice();
            std::lock_guard<Korvane::GPU::DeviceMutex> hold(device->Mutex());
            Korvane::GPU::PresentParameters parameters = device->GetPresentParameters();
            parameters.presentationInterval = Korvane::GPU::PresentInterval::Immediate;
            if (device->Reset(parameters) != Korvane::GPU::Result::Ok)
                problem = "the device kept its pacing";
        }

        files = std::make_unique<Korvane::Core::VirtualFileMan>();
        WriteGlow("data/glow.png");
        WriteText("data/glow.nfmat",
                  "<?xml version=\"1.0\"?>\n<M><Shading transparent=\"true\" mode=\"additive\"/>"
                  "<Textures albedo=\"glow.png\"/></M>");
        WriteText("data/night.xml", FixtureScene());

        world = std::make_unique<Base::World>(files.get());
        world->CreateResourceMan();
        world->GetResourceMan()->Initialise();
        world->SetCursorFree(true);
    }

    bool Show(std::u16string_view path)
    {
        if (!world)
            return false;
        Base::Scene* scene = world->LoadScene(path, false, false);
        world->SwitchToScene(scene);
        world->ReleaseScene(scene);
        auto deadline = Clock::now() + std::chrono::seconds(120);
        for (int frame = 0; frame < 3 || world->IsLoading() || world->GetActiveScene() != scene;
             ++frame)
        {
            if (Clock::now() > deadline)
            {
                problem = "the scene did not load";
                return false;
            }
            Frame();
            Korvane::Core::Root::Get()->GetTaskManager()->Drain();
        }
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
        graphics->Clear(Korvane::Graphical::ClearFlags::Target |
                            Korvane::Graphical::ClearFlags::Depth,
                        0xFF06070Eu ^ (clears++ & 1), 1.0f);
        device->EndScene();
        graphics->Present();
    }
};

Bench& Shared()
{
    static Bench bench;
    return bench;
}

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

void ClearPresent(benchmark::State& state)
{
    Bench& bench = Shared();
    if (!bench.graphics)
    {
        state.SkipWithError(bench.problem.c_str());
        return;
    }
    bench.referenceMilliseconds = MillisecondsPerFrame(state, [&] { bench.ClearFrame(); });
    if (!bench.problem.empty())
        state.SetLabel(bench.problem);
}
BENCHMARK(ClearPresent)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void NightEffects(benchmark::State& state)
{
    Bench& bench = Shared();
    if (!bench.Show(u"./data/night.xml"))
    {
        state.SkipWithError(bench.problem.empty() ? "no world" : bench.problem.c_str());
        return;
    }
    Base::Scene* scene = bench.world->GetActiveScene();
    auto* smoke = dynamic_cast<Corvel::Worlds::CigaretteSmoke*>(scene->FindByName(u"smoke"));
    auto* planes = dynamic_cast<Corvel::Worlds::Planes*>(scene->FindByName(u"planes"));
    if (!smoke || !planes)
    {
        state.SkipWithError("the effects are missing");
        return;
    }
    // A full ribbon: fifteen seconds of smoke at intensity 1.
    smoke->SetIntensity(1.0f);
    for (int step = 0; step < 300; ++step)
        smoke->Simulate({0.0f, 95.0f, 0.0f}, 0.05f);
    // Ten aircraft ahead of the camera, spread across the view.
    planes->GetPlanes().clear();
    for (int index = 0; index < 10; ++index)
        planes->GetPlanes().push_back(
            {float(index - 5) * 8000.0f, 60000.0f, 1.0f, 0.0f, 20000.0f, 0.1f * index});
    double milliseconds = MillisecondsPerFrame(state, [&] { bench.Frame(); });
    if (bench.referenceMilliseconds > 0.0)
        state.counters["ratio"] = milliseconds / bench.referenceMilliseconds;
    state.counters["smoke_particles"] = double(smoke->GetParticles().size());
}
BENCHMARK(NightEffects)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argumentCount, char** arguments)
{
    benchmark::Initialize(&argumentCount, arguments);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!scratchFolder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(scratchFolder, ignored);
    }
    // The world, its scene and the device are left to the process's end.
    std::quick_exit(0);
}
