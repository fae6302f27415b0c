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

#include "FrameBenchSupport.h"

#include "game/entities/CigaretteSmoke.h"
#include "game/entities/GameEntities.h"
#include "game/entities/Planes.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/common/CommonEntities.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace
{

using namespace FrameBench;
namespace Base = Toolbox::Entities::Base;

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
    return SceneFile("FF06070E", entities);
}

struct Bench : FrameBench::FrameWorld
{
    Bench()
    {
        Toolbox::Entities::Common::CommonEntities::Link();
        Corvel::Worlds::GameEntities::Link();
        if (!Open("sky-bench", u"Sky effects benchmark", 800, 600, 3))
            return;
        WriteGlow("data/glow.png");
        WriteText("data/glow.nfmat",
                  "<?xml version=\"1.0\"?>\n<M><Shading transparent=\"true\" mode=\"additive\"/>"
                  "<Textures albedo=\"glow.png\"/></M>");
        WriteText("data/night.xml", FixtureScene());
        CreateWorld();
    }
};

Bench& Shared()
{
    static Bench bench;
    return bench;
}

void ClearPresent(benchmark::State& state)
{
    MeasureReference(state, Shared(), 0xFF06070Eu);
}
BENCHMARK(ClearPresent)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void NightEffects(benchmark::State& state)
{
    Bench& bench = Shared();
    if (!ShowOrSkip(state, bench, u"./data/night.xml"))
        return;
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
    ReportRatio(state, milliseconds, bench.referenceMilliseconds);
    state.counters["smoke_particles"] = double(smoke->GetParticles().size());
}
BENCHMARK(NightEffects)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argumentCount, char** arguments)
{
    FrameBench::RunAndExit(argumentCount, arguments);
}
