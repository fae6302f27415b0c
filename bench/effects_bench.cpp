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

#include "FrameBenchSupport.h"

#include "platform/gpu/Device.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/common/CommonEntities.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace
{

using namespace FrameBench;
namespace Base = Toolbox::Entities::Base;

constexpr int ModelCount = 200;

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
    return SceneFile("FF304050", entities);
}

// The window, the device without pacing, a world with its resource manager and the
// fixture scenes.
struct Bench : FrameBench::FrameWorld
{
    Bench()
    {
        Toolbox::Entities::Common::CommonEntities::Link();
        if (!Open("effects-bench", u"Effects benchmark", 800, 600, 3))
            return;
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
    MeasureReference(state, Shared(), 0xFF304050u);
}
BENCHMARK(ClearPresent)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void SceneFrames(benchmark::State& state, std::u16string_view path)
{
    Bench& bench = Shared();
    if (!ShowOrSkip(state, bench, path))
        return;
    Korvane::GPU::Device* device = bench.graphics->GetDevice();
    std::uint32_t programsBefore = device->GeneratedProgramCount();
    std::int64_t framesBefore = 0;
    double milliseconds = MillisecondsPerFrame(state, [&] {
        bench.Frame();
        ++framesBefore;
    });
    ReportRatio(state, milliseconds, bench.referenceMilliseconds);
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
    FrameBench::RunAndExit(argumentCount, arguments);
}
