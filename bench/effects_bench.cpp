// The cost of a world frame with every screen effect, against a bare frame:
//   ClearPresent   clear and present (the reference frame; the colour changes every
//                  frame, so every frame reaches the window as a moving picture does)
//   EffectsScene   one world frame of a fixture scene of 200 static models (four shared
//                  model files, opaque and transparent materials) seen through a
//                  viewpoint with its own vignetting, with a fader showing all four
//                  layers, film grain, a vignette with an outline and two glares (one on
//                  screen, one in the scene), then present
//   ModelsOnly     the same scene without the screen effects
//   EffectsOnly    the same scene's camera and screen effects without the models
//   EffectsSceneLinear  EffectsScene with linear texture filtering in place of the
//                  resource manager's anisotropic default, which software renderers
//                  (llvmpipe) pay for per pixel
// Each reports milliseconds per frame and its ratio to the reference frame ("ratio").
// The device presents without pacing, so the figures are the frames' own; on a software
// renderer most of a frame's time is the renderer's threads, which Present waits for.
// Runs on the display it finds (Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24"), and on
// SDL's offscreen driver when there is none.

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/strings/String.h"
#include "core/tasks/TaskManager.h"
#include "io/VirtualFileMan.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/GraphicalManager.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/common/CommonEntities.h"
#include "toolbox/models/GeoModel.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

namespace
{

using Clock = std::chrono::steady_clock;
namespace Base = Toolbox::Entities::Base;

constexpr int ModelCount = 200;

// The fixture's scratch folder, removed when the program ends.
std::filesystem::path scratchFolder;

void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void WritePng(const std::string& path, std::uint32_t colour, bool noisy = false)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FIBITMAP* image = FreeImage_Allocate(64, 64, 32);
    for (unsigned y = 0; y < 64; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(image, int(y));
        for (unsigned x = 0; x < 64; ++x)
        {
            std::uint32_t value = noisy ? (colour & 0xFF000000u) | ((x * 37 + y * 91) % 256) * 0x010101u : colour;
            row[x * 4 + FI_RGBA_RED] = BYTE(value >> 16);
            row[x * 4 + FI_RGBA_GREEN] = BYTE(value >> 8);
            row[x * 4 + FI_RGBA_BLUE] = BYTE(value);
            row[x * 4 + FI_RGBA_ALPHA] = BYTE(value >> 24);
        }
    }
    FreeImage_Save(FIF_PNG, image, path.c_str(), 0);
    FreeImage_Unload(image);
}

void WriteMaterial(const std::string& name, std::uint32_t colour, const std::string& shading, bool noisy = false)
{
    WritePng("data/" + name + ".png", colour, noisy);
    WriteText("data/" + name + ".nfmat",
              "<?xml version=\"1.0\"?>\n<M>" + shading + "<Textures albedo=\"" + name + ".png\"/></M>");
}

// A small box of 12 triangles around the origin.
void WriteBox(Korvane::Core::VirtualFileMan& files, const std::string& name, const std::string& material)
{
    namespace Models = Toolbox::Models;
    Models::GeoModel box;
    box.SetName(u"box");
    box.SetIndexFormat(16, 36);
    box.SetVertexFormat(&Models::GeoModel::PositionTexture(), 20, 8);
    float vertices[8 * 5];
    for (int corner = 0; corner < 8; ++corner)
    {
        float* vertex = vertices + corner * 5;
        vertex[0] = corner & 1 ? 0.4f : -0.4f;
        vertex[1] = corner & 2 ? 0.4f : -0.4f;
        vertex[2] = corner & 4 ? 0.4f : -0.4f;
        vertex[3] = float(corner & 1);
        vertex[4] = float((corner >> 1) & 1);
    }
    const std::uint16_t indices[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    std::memcpy(box.GetVertices().data(), vertices, sizeof(vertices));
    std::memcpy(box.GetIndices().data(), indices, sizeof(indices));
    box.SetMaterial(0, 0, Korvane::Strings::FromUtf8(material));
    box.Save(files, Korvane::Strings::FromUtf8("data/" + name));
}

std::string FixtureScene(bool models, bool effects)
{
    std::string entities =
        R"(<Entity type="Viewpoint" id="camera"><Position location="0 4 -14" lookat="0 0 0"/><Viewpoint fov="0.4"><Vignetting><Outline colour="0xFF000000"/></Vignetting></Viewpoint></Entity>)";
    if (effects)
        entities +=
        R"(<Entity type="Fader"><Fader settings="FadeColour: 40000000; MultiplyColour: 40FFE0C0; SubtractColour: 10101010; AddColour: 10202020; Opacity: 0.8"/></Entity>)"
        R"(<Entity type="Noise"><Noise material="data/grain"/></Entity>)"
        R"(<Entity type="Vignetting"><Vignetting><Overlay material="data/shade"/><Outline colour="0xFF202020"/></Vignetting></Entity>)"
        R"(<Entity type="Glare"><Position location="0 3 0"/><Glare material="data/glow" size="2" power="1" colour="FFE0A0"/></Entity>)"
        R"(<Entity type="Glare"><Position location="2 3 2"/><Glare material="data/glow" size="2" power="1" colour="A0E0FF" notPost="true"/></Entity>)";
    const char* files[4] = {"stone", "wood", "glass", "metal"};
    for (int index = 0; models && index < ModelCount; ++index)
    {
        float x = float(index % 20) - 9.5f;
        float z = float(index / 20) - 4.5f;
        entities += "<Entity type=\"StaticModel\"><Position location=\"" + std::to_string(x) + " 0 " +
                    std::to_string(z) + "\"/><StaticModel model=\"data/" + files[index % 4] +
                    ".nfobj\"/></Entity>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Scene><Meta><Background colour=\"FF304050\"/></Meta>"
           "<Entities>" +
           entities + "</Entities></Scene>";
}

// The window, the device without pacing, a world with its resource manager and the
// fixture scene, loaded and active.
struct Bench
{
    std::filesystem::path folder;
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
        std::string pattern = (std::filesystem::temp_directory_path() / "effects-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
        {
            problem = "no scratch folder";
            return;
        }
        folder = pattern;
        scratchFolder = folder;
        std::filesystem::current_path(folder);
        Toolbox::Entities::Common::CommonEntities::Link();
        Korvane::Core::Root::Get()->CreateTaskManager(3);

        Korvane::Collections::KeyValues settings("Graphical");
        settings.SetWString("Title", u"Effects benchmark");
        settings.SetInt("Resolution/Window Width", 800);
        settings.SetInt("Resolution/Window Height", 600);
        graphics = std::make_unique<Korvane::Graphical::GraphicalManager>(settings);
        Korvane::Core::Root::Get()->SetGraphics(graphics.get());
        {
            // Unpaced presents, before any resource lives in the device's default pool.
            Korvane::GPU::Device* device = graphics->GetDevice();
            std::lock_guard<Korvane::GPU::DeviceMutex> hold(device->Mutex());
            Korvane::GPU::PresentParameters parameters = device->GetPresentParameters();
            parameters.presentationInterval = Korvane::GPU::PresentInterval::Immediate;
            if (device->Reset(parameters) != Korvane::GPU::Result::Ok)
                problem = "the device kept its pacing";
        }

        files = std::make_unique<Korvane::Core::VirtualFileMan>();
        WriteMaterial("stone", 0xFF808080, "");
        WriteMaterial("wood", 0xFF806040, "");
        WriteMaterial("glass", 0x80C0E0FF, R"(<Shading transparent="true"/>)");
        WriteMaterial("metal", 0xFFA0A0B0, "");
        WriteMaterial("grain", 0x20000000, R"(<Shading transparent="true"/>)", true);
        WriteMaterial("shade", 0xFFC0C0C0, R"(<Shading transparent="true" mode="multiply"/>)");
        WriteMaterial("glow", 0xFFFFFFFF, R"(<Shading transparent="true" mode="additive"/>)");
        for (const char* model : {"stone", "wood", "glass", "metal"})
            WriteBox(*files, model, model);
        WriteText("data/scene.xml", FixtureScene(true, true));
        WriteText("data/models.xml", FixtureScene(true, false));
        WriteText("data/effects.xml", FixtureScene(false, true));

        world = std::make_unique<Base::World>(files.get());
        world->CreateResourceMan();
        world->GetResourceMan()->Initialise();
        world->SetCursorFree(true);
    }

    // Makes the scene the active one and draws frames until it is loaded.
    bool Show(std::u16string_view path)
    {
        if (!world)
            return false;
        Base::Scene* scene = world->LoadScene(path, false, false);
        world->SwitchToScene(scene);
        world->ReleaseScene(scene);
        auto deadline = Clock::now() + std::chrono::seconds(120);
        for (int frame = 0; frame < 3 || world->IsLoading() || world->GetActiveScene() != scene; ++frame)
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

    // One world frame, drawn and presented.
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
    double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(frames);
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

void SceneFrames(benchmark::State& state, std::u16string_view path)
{
    Bench& bench = Shared();
    if (!bench.Show(path))
    {
        state.SkipWithError(bench.problem.empty() ? "no world" : bench.problem.c_str());
        return;
    }
    Korvane::GPU::Device* device = bench.graphics->GetDevice();
    std::uint32_t programsBefore = device->GeneratedProgramCount();
    std::int64_t framesBefore = 0;
    double milliseconds = MillisecondsPerFrame(state, [&] {
        bench.Frame();
        ++framesBefore;
    });
    if (bench.referenceMilliseconds > 0.0)
        state.counters["ratio"] = milliseconds / bench.referenceMilliseconds;
    // Fixed-function programs built while measuring: 0 once every state mix has been seen.
    state.counters["programs_per_frame"] =
        double(device->GeneratedProgramCount() - programsBefore) / double(std::max<std::int64_t>(framesBefore, 1));
    Base::Scene* scene = bench.world->GetActiveScene();
    state.counters["opaque"] = double(scene ? scene->GetOpaqueList().size() : 0);
    state.counters["transparent"] = double(scene ? scene->GetTransparentList().size() : 0);
    state.counters["post"] = double(scene ? scene->GetPostList().size() : 0);
}

void EffectsScene(benchmark::State& state)
{
    SceneFrames(state, u"./data/scene.xml");
}
BENCHMARK(EffectsScene)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ModelsOnly(benchmark::State& state)
{
    SceneFrames(state, u"./data/models.xml");
}
BENCHMARK(ModelsOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void EffectsOnly(benchmark::State& state)
{
    SceneFrames(state, u"./data/effects.xml");
}
BENCHMARK(EffectsOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void EffectsSceneLinear(benchmark::State& state)
{
    Bench& bench = Shared();
    Base::ResourceMan* resources = bench.world ? bench.world->GetResourceMan() : nullptr;
    if (!resources)
    {
        state.SkipWithError("no world");
        return;
    }
    std::int32_t minification = resources->GetTextureMinFilter();
    std::int32_t magnification = resources->GetTextureMagFilter();
    std::int32_t anisotropy = resources->GetTextureMaximumAnisotropy();
    resources->SetTextureFilter(3, 3, 1);
    SceneFrames(state, u"./data/scene.xml");
    resources->SetTextureFilter(minification, magnification, anisotropy);
}
BENCHMARK(EffectsSceneLinear)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    // The world, its scene and the device are left to the process's end: the teardown of
    // a world without its exit sequence is not what is measured here. quick_exit does not
    // flush: the figures are flushed first, or a piped run would print nothing.
    std::fflush(nullptr);
    std::quick_exit(0);
}
