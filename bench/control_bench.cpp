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

#include "FrameBenchSupport.h"

#include "core/strings/String.h"
#include "game/control/CharacterControl.h"
#include "game/control/IconMotion.h"
#include "game/control/MovementsFile.h"
#include "game/control/ThoughtsFile.h"
#include "game/entities/GameEntities.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/common/CommonEntities.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>

namespace
{

using namespace FrameBench;
namespace Base = Toolbox::Entities::Base;

constexpr int GestureCount = 17;
constexpr int ThoughtCount = 40;
constexpr int BoxCount = 40;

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
    return SceneFile("FF304050", entities);
}

// The window, the device without pacing, a world with its resource manager and the
// fixture scenes.
struct Bench : FrameBench::FrameWorld
{
    Bench()
    {
        Toolbox::Entities::Common::CommonEntities::Link();
        Corvel::Worlds::GameEntities::Link();
        if (!Open("control-bench", u"Player control benchmark", 800, 600, 3))
            return;
        WriteMaterial("stone", 0xFF808080, "");
        WriteBox(*files, "stone", "stone");
        WriteIconAtlas();
        WriteText("data/movements.xml", Movements());
        WriteText("data/thoughts.xml", Thoughts());
        WriteText("data/plain.xml", FixtureScene(false));
        WriteText("data/character.xml", FixtureScene(true));
        CreateWorld();
    }
};

Bench& Shared()
{
    static Bench bench;
    return bench;
}

void PlainFrame(benchmark::State& state)
{
    Bench& bench = Shared();
    if (!ShowOrSkip(state, bench, u"./data/plain.xml"))
        return;
    bench.referenceMilliseconds = MillisecondsPerFrame(state, [&] { bench.Frame(); });
}
BENCHMARK(PlainFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void CharacterFrame(benchmark::State& state)
{
    Bench& bench = Shared();
    if (!ShowOrSkip(state, bench, u"./data/character.xml"))
        return;
    double milliseconds = MillisecondsPerFrame(state, [&] { bench.Frame(); });
    ReportRatio(state, milliseconds, bench.referenceMilliseconds);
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
    ReportRatio(state, milliseconds, bench.referenceMilliseconds);
}
BENCHMARK(MindOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argumentCount, char** arguments)
{
    FrameBench::RunAndExit(argumentCount, arguments);
}
