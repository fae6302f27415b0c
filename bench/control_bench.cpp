// One frame of the player's character against the world frame without it:
//   PlainFrame      one world frame of a fixture scene: a camera, 40 static boxes and an
//                   animated entity of the game (the reference frame)
//   CharacterFrame  the same scene where the animated entity is a controlled character
//                   with 17 gestures and 40 thoughts: its update (desire, timers, the
//                   thought sequence, triggers) and its overlay (icon motion and the
//                   three drawing passes of the 16 icons open from its start gesture)
//   MindOnly        the character's update and icon motion alone, without a world
// CharacterFrame and MindOnly report their ratio to the reference frame ("ratio").
// Runs on the display it finds (Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24"), and on
// SDL's offscreen driver when there is none.

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/strings/String.h"
#include "core/tasks/TaskManager.h"
#include "game/control/CharacterControl.h"
#include "game/control/IconMotion.h"
#include "game/control/MovementsFile.h"
#include "game/control/ThoughtsFile.h"
#include "game/entities/GameEntities.h"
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
#include <chrono>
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

constexpr int GestureCount = 17;
constexpr int ThoughtCount = 40;
constexpr int BoxCount = 40;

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
            std::uint32_t value =
                noisy ? (colour & 0xFF000000u) | ((x * 37 + y * 91) % 256) * 0x010101u : colour;
            row[x * 4 + FI_RGBA_RED] = BYTE(value >> 16);
            row[x * 4 + FI_RGBA_GREEN] = BYTE(value >> 8);
            row[x * 4 + FI_RGBA_BLUE] = BYTE(value);
            row[x * 4 + FI_RGBA_ALPHA] = BYTE(value >> 24);
        }
    }
    FreeImage_Save(FIF_PNG, image, path.c_str(), 0);
    FreeImage_Unload(image);
}

void WriteMaterial(const std::string& name, std::uint32_t colour, const std::string& shading,
                   bool noisy = false)
{
    WritePng("data/" + name + ".png", colour, noisy);
    WriteText("data/" + name + ".nfmat", "<?xml version=\"1.0\"?>\n<M>" + shading +
                                             "<Textures albedo=\"" + name + ".png\"/></M>");
}

// A small box of 12 triangles around the origin.
void WriteBox(Korvane::Core::VirtualFileMan& files, const std::string& name,
              const std::string& material)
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

// A 4 × 4 atlas of round icons, each cell in its own shade.
void WriteIconAtlas()
{
    FIBITMAP* image = FreeImage_Allocate(128, 128, 32);
    for (unsigned y = 0; y < 128; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(image, int(y));
        for (unsigned x = 0; x < 128; ++x)
        {
            float dx = float(x % 32) - 15.5f, dy = float(y % 32) - 15.5f;
            bool inside = dx * dx + dy * dy < 14.0f * 14.0f;
            unsigned shade = 96 + (x / 32 + 4 * (y / 32)) * 9;
            row[x * 4 + FI_RGBA_RED] = BYTE(shade);
            row[x * 4 + FI_RGBA_GREEN] = BYTE(shade);
            row[x * 4 + FI_RGBA_BLUE] = BYTE(255 - shade);
            row[x * 4 + FI_RGBA_ALPHA] = BYTE(inside ? 255 : 0);
        }
    }
    FreeImage_Save(FIF_PNG, image, "data/icons.png", 0);
    FreeImage_Unload(image);
    WriteText("data/icons.nfmat", R"(<?xml version="1.0"?>
<M><Shading transparent="true"/><Textures albedo="icons.png"/></M>)");
    WriteText("data/iconsShadow.nfmat", R"(<?xml version="1.0"?>
<M><Shading transparent="true"/><Textures albedo="icons.png"/></M>)");
}

// Gesture 0 leads to the other 16, each of which leads back to it and to its neighbour;
// every fourth one is timed. Icons follow the boxes.
std::string Movements()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<gestures>";
    for (int index = 0; index < GestureCount; ++index)
    {
        std::string name = "G" + std::to_string(index);
        text += "<gesture name=\"" + name + "\" key=\"" + char('a' + index) + "\" location=\"" +
                std::to_string(index % 3) + " " + std::to_string(index % 5) + " 1\">";
        text += "<icon entity=\"box" + std::to_string(index) + "\" texture=\"" +
                std::to_string(index % 4) + "," + std::to_string((index / 4) % 4) + "\"/>";
        text += "<variable name=\"v" + std::to_string(index % 4) + "\" smallerthan=\"100\"/>";
        if (index == 0)
            for (int target = 1; target < GestureCount; ++target)
                text += "<link name=\"G" + std::to_string(target) + "\"/>";
        else
            text += "<link name=\"G0\"/><link name=\"G" +
                    std::to_string(index % (GestureCount - 1) + 1) + "\"/>";
        if (index % 4 == 3)
            text += "<timer duration=\"1.5\" default=\"G0\"/>";
        text += "</gesture>";
    }
    text +=
        "<meta start=\"G0\"><icons material=\"./data/icons\" materialShadow=\"./data/iconsShadow\" "
        "scale=\"4\"/><speed baseSpeed=\"0.3\" speedMultiply=\"0.4\"/></meta></gestures>";
    return text;
}

// Silent thoughts with pauses, variables, boosts, settings and triggers.
std::string Thoughts()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Thoughts>";
    for (int index = 0; index < ThoughtCount; ++index)
    {
        text += "<Thought>";
        if (index % 8 == 0)
            text += "<Chapter name=\"C" + std::to_string(index / 8) + "\"/>";
        text += "<Pause time=\"0.25\"/><Special><Variable name=\"v" + std::to_string(index % 4) +
                "\" to=\"" + std::to_string(index) + "\"/><Boost name=\"G" +
                std::to_string(index % GestureCount) +
                "\" amount=\"0.2\"/><Setting name=\"ElementTiring\" to=\"0.05\"/>"
                "<Trigger name=\"box0\" trigger=\"Nothing\" values=\"\" "
                "timer=\"0.1\"/></Special></Thought>";
    }
    return text + "</Thoughts>";
}

std::string FixtureScene(bool character)
{
    std::string entities =
        R"(<Entity type="Viewpoint" id="camera"><Position location="0 4 -14" lookat="0 0 0"/><Viewpoint fov="0.6"/></Entity>)";
    for (int index = 0; index < BoxCount; ++index)
    {
        float x = float(index % 10) - 4.5f;
        float z = float(index / 10) - 1.5f;
        entities += "<Entity type=\"StaticModel\" id=\"box" + std::to_string(index) +
                    "\"><Position location=\"" + std::to_string(x) + " 0 " + std::to_string(z) +
                    "\"/><StaticModel model=\"data/stone.nfobj\"/></Entity>";
    }
    if (character)
        entities +=
            R"(<Entity type="ControlledCharacter" id="hero"><AnimatedEntity/><Control movements="./data/movements.xml" thoughts="./data/thoughts.xml" subtitles="subtitles"/></Entity>)";
    else
        entities += R"(<Entity type="AnimatedEntityCV" id="hero"><AnimatedEntity/></Entity>)";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Scene><Meta><Background "
           "colour=\"FF304050\"/></Meta>"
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
    std::string problem;

    Bench()
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "control-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
        {
            problem = "no scratch folder";
            return;
        }
        folder = pattern;
        scratchFolder = folder;
        std::filesystem::current_path(folder);
        Toolbox::Entities::Common::CommonEntities::Link();
        Corvel::Worlds::GameEntities::Link();
        Korvane::Core::Root::Get()->CreateTaskManager(3);

        Korvane::Collections::KeyValues settings("Graphical");
        settings.SetWString("Title", u"Player control benchmark");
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
        WriteBox(*files, "stone", "stone");
        WriteIconAtlas();
        WriteText("data/movements.xml", Movements());
        WriteText("data/thoughts.xml", Thoughts());
        WriteText("data/plain.xml", FixtureScene(false));
        WriteText("data/character.xml", FixtureScene(true));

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

void PlainFrame(benchmark::State& state)
{
    Bench& bench = Shared();
    if (!bench.Show(u"./data/plain.xml"))
    {
        state.SkipWithError(bench.problem.empty() ? "no world" : bench.problem.c_str());
        return;
    }
    bench.referenceMilliseconds = MillisecondsPerFrame(state, [&] { bench.Frame(); });
}
BENCHMARK(PlainFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void CharacterFrame(benchmark::State& state)
{
    Bench& bench = Shared();
    if (!bench.Show(u"./data/character.xml"))
    {
        state.SkipWithError(bench.problem.empty() ? "no world" : bench.problem.c_str());
        return;
    }
    double milliseconds = MillisecondsPerFrame(state, [&] { bench.Frame(); });
    if (bench.referenceMilliseconds > 0.0)
        state.counters["ratio"] = milliseconds / bench.referenceMilliseconds;
    Base::Scene* scene = bench.world->GetActiveScene();
    state.counters["post"] = double(scene ? scene->GetPostList().size() : 0);
}
BENCHMARK(CharacterFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class NoOutput : public Corvel::Worlds::CharacterControl::Output
{
public:
    void CrossFadeCharacter(Corvel::Worlds::Gesture&, float) override {}
    void CrossFadeExtra(Corvel::Worlds::GestureExtra&, bool, float) override {}
    void SendTrigger(std::u16string_view, std::string_view, std::u16string_view) override {}
    ISoundBuffer* RequestSound(std::u16string_view) override { return nullptr; }
    void PlayVoice(ISoundBuffer*) override {}
};

void MindOnly(benchmark::State& state)
{
    Bench& bench = Shared();
    if (!bench.files)
    {
        state.SkipWithError("no files");
        return;
    }
    using namespace Corvel::Worlds;
    NoOutput output;
    CharacterControl control(output);
    control.BuildGestures(MovementsFile::Load(*bench.files, u"./data/movements.xml"), u"movements");
    control.EnterStart();
    control.BuildThoughts(ThoughtsFile::Load(*bench.files, u"./data/thoughts.xml"), u"thoughts");
    control.SetStartPending();
    std::vector<Korvane::Input::KeyRecord> keys;
    int frame = 0;
    auto start = Clock::now();
    for (auto _ : state)
    {
        CharacterControl::Frame step;
        step.seconds = 1.0f / 60.0f;
        step.milliseconds = 16;
        step.keys = &keys;
        control.Update(step);
        IconMotion::Step(control, 1.333f, step.seconds,
                         [&](Gesture& gesture) {
                             return IconMotion::ScreenPoint{gesture.iconCell[0] * 0.2f, 0.1f};
                         });
        ++frame;
    }
    double milliseconds =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(frame);
    state.counters["ms_per_frame"] = milliseconds;
    if (bench.referenceMilliseconds > 0.0)
        state.counters["ratio"] = milliseconds / bench.referenceMilliseconds;
}
BENCHMARK(MindOnly)->Unit(benchmark::kMicrosecond);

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
