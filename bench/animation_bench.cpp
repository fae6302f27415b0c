// The per-frame cost of an animated character on one core:
//  - mixing three tracks (two cross-fades under way) for a 20-bone skeleton;
//  - skinning a 5,000-vertex model with four weights per vertex from that pose into its
//    instance's vertex buffer, as the animated entity does each frame;
//  - both together, as one character's frame, with the number of such characters that
//    fit in a 16.7 ms frame;
//  - the reference: a plain copy of the same vertex bytes; skinning and the character's
//    frame print their ratio to it ("ratio_to_copy").
// The animations and the model are written with the model object writers and loaded
// through the resource manager, on SDL's offscreen driver when there is no display.
// Times are the CPU time of the measuring thread.

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/tasks/TaskManager.h"
#include "io/VirtualFileMan.h"
#include "platform/graphics/GraphicalManager.h"
#include "toolbox/entities/base/resources/Animation.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/resources/RiggedModel.h"
#include "toolbox/entities/base/resources/RiggedModelRef.h"
#include "toolbox/entities/common/AnimationMixer.h"
#include "toolbox/models/Animation.h"
#include "toolbox/models/RiggedModel.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace
{

using namespace Korvane;
using Toolbox::Entities::Common::AnimationMixer;
namespace Base = Toolbox::Entities::Base;
namespace Models = Toolbox::Models;

constexpr int BoneCount = 20;
constexpr float FrameSeconds = 1.0f / 60;
constexpr double FrameBudgetSeconds = 0.0167;

std::string BoneName(int bone)
{
    return "bone" + std::to_string(bone);
}

// Three loaded 20-bone animations, and the managers they need (kept for the run).
struct Setup
{
    std::unique_ptr<Core::VirtualFileMan> files;
    std::unique_ptr<Graphical::GraphicalManager> graphics;
    std::unique_ptr<Base::ResourceMan> resources;
    Base::Animation* animations[3] = {};
    std::string error;
};

Setup& Shared()
{
    static Setup* setup = []
    {
        auto* made = new Setup;
        auto folder = std::filesystem::temp_directory_path() /
                      ("animation_bench." + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Core::Root::Get()->CreateTaskManager(2);
        Collections::KeyValues settings("Graphical");
        settings.SetInt("Resolution/Window Width", 64);
        settings.SetInt("Resolution/Window Height", 64);
        made->graphics = std::make_unique<Graphical::GraphicalManager>(settings);
        Core::Root::Get()->SetGraphics(made->graphics.get());
        made->files = std::make_unique<Core::VirtualFileMan>();
        made->resources = std::make_unique<Base::ResourceMan>(*made->files);
        made->resources->Initialise();

        // A chain of bones, each turning about its own axis at its own pace.
        for (int animation = 0; animation < 3; ++animation)
        {
            Models::Animation object;
            object.SetFramesPerSecond(30);
            for (int bone = 0; bone < BoneCount; ++bone)
                object.FindOrAddBone(BoneName(bone));
            object.SetLength(30);
            for (int bone = 0; bone < BoneCount; ++bone)
            {
                auto& record = object.GetBones()[std::size_t(bone)];
                record.parent = bone - 1;
                for (int frame = 0; frame < 30; ++frame)
                {
                    float half = 0.01f * float((frame + 1) * (bone + 1) * (animation + 1));
                    record.frames[std::size_t(frame)] = {
                        0.1f, 0.02f * float(animation), 0, 0, std::sin(half), 0, std::cos(half)};
                }
            }
            std::u16string path = u"./walk" + std::u16string(1, char16_t(u'0' + animation));
            object.Save(*made->files, path);
            made->animations[animation] = made->resources->GetAnimation(path + u".nfobj", false);
        }
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;)
        {
            made->resources->Update();
            bool done = true;
            for (Base::Animation* animation : made->animations)
                done = done && (animation->IsLoaded() || animation->HasFailed());
            if (done)
                break;
            if (std::chrono::steady_clock::now() > end)
            {
                made->error = "the animations did not load";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (Base::Animation* animation : made->animations)
            if (!animation->IsLoaded())
                made->error = "an animation failed to load";
        return made;
    }();
    return *setup;
}

// Three animation tracks that all carry weight: one under two cross-fades that take
// far longer than the run.
std::unique_ptr<AnimationMixer> MakeMixer(Setup& setup)
{
    auto mixer = std::make_unique<AnimationMixer>();
    mixer->Play(AnimationMixer::MakeAnimationTrack("first", setup.animations[0]), 0);
    mixer->Play(AnimationMixer::MakeAnimationTrack("second", setup.animations[1]), 1e6f);
    mixer->Play(AnimationMixer::MakeAnimationTrack("third", setup.animations[2]), 1e6f);
    mixer->Update(FrameSeconds); // builds the bone maps
    return mixer;
}

// A grid of 71 × 71 = 5,041 vertices ("XYZUVN9"), four skin entries each, saved with its
// material and loaded as a skinned model instance, the way an animated entity holds it.
Base::RiggedModelRef* LoadCharacter(Setup& setup, std::string& error)
{
    Models::RiggedModel model;
    constexpr std::uint32_t columns = 71;
    model.SetIndexFormat(16, 3);
    model.SetVertexFormat(&Models::GeoModel::PositionTextureNormal(), 56, columns * columns);
    for (std::uint32_t vertex = 0; vertex < columns * columns; ++vertex)
    {
        float x = float(vertex % columns) * 0.03f, y = float(vertex / columns) * 0.03f;
        const float values[14] = {x, y, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0};
        std::memcpy(model.GetVertices().data() + std::size_t(vertex) * 56, values, 56);
    }
    model.GetBones().resize(BoneCount);
    for (int bone = 0; bone < BoneCount; ++bone)
    {
        model.GetBones()[std::size_t(bone)].name = BoneName(bone);
        model.GetBones()[std::size_t(bone)].bindMatrix = {
            1, 0, 0, 0, 1, 0, 0, 0, 1, 0.1f * float(bone), 0, 0};
    }
    model.SetTransformationsPerVertex(4);
    for (std::uint32_t vertex = 0; vertex < model.GetVertexCount(); ++vertex)
        for (std::uint32_t entry = 0; entry < 4; ++entry)
        {
            std::uint32_t bone = (vertex / 7 + entry) % BoneCount;
            float weight = 0.25f;
            std::uint8_t* place =
                model.GetSkinData().data() + (std::size_t(vertex) * 4 + entry) * 8;
            std::memcpy(place, &bone, 4);
            std::memcpy(place + 4, &weight, 4);
        }
    model.SetMaterial(0, 0, u"skin");
    model.Save(*setup.files, u"./character");
    FIBITMAP* image = FreeImage_Allocate(4, 4, 32);
    FreeImage_Save(FIF_PNG, image, "skin.png");
    FreeImage_Unload(image);
    std::ofstream("skin.nfmat")
        << "<?xml version=\"1.0\"?>\n<M><Textures albedo=\"skin.png\"/></M>";

    Base::RiggedModelRef* instance =
        setup.resources->GetRiggedModelRef(u"./character.nfobj", false);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!instance->IsLoaded() && !instance->HasFailed() &&
           std::chrono::steady_clock::now() < end)
    {
        setup.resources->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!instance->IsLoaded())
        error = "the character did not load";
    return instance;
}

// CPU time of this thread: the cost on one core, whatever else the machine runs.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void ReportPerCharacter(benchmark::State& state, double seconds)
{
    double perCharacter = seconds / double(state.iterations());
    state.counters["microseconds_per_character"] = perCharacter * 1e6;
    state.counters["characters_per_16.7ms_frame"] = FrameBudgetSeconds / perCharacter;
}

void MixThreeTracks20Bones(benchmark::State& state)
{
    Setup& setup = Shared();
    if (!setup.error.empty())
    {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    auto mixer = MakeMixer(setup);
    if (mixer->GetBoneCount() != BoneCount)
    {
        state.SkipWithError("the tracks did not map the skeleton");
        return;
    }
    double start = ThreadSeconds();
    for (auto _ : state)
    {
        mixer->Update(FrameSeconds);
        benchmark::DoNotOptimize(mixer->GetBoneMatrix(BoneCount - 1).data());
    }
    ReportPerCharacter(state, ThreadSeconds() - start);
}
BENCHMARK(MixThreeTracks20Bones)->Unit(benchmark::kMicrosecond);

// Runs `frame` (character, mixer) in the benchmark loop on the shared character and a
// fresh mixer, and reports the cost per character; a failed setup or load marks the
// benchmark skipped and gives false.
template <typename Frame> bool RunCharacter(benchmark::State& state, Frame frame)
{
    Setup& setup = Shared();
    std::string error = setup.error;
    Base::RiggedModelRef* character = error.empty() ? LoadCharacter(setup, error) : nullptr;
    if (!error.empty())
    {
        state.SkipWithError(error.c_str());
        return false;
    }
    auto mixer = MakeMixer(setup);
    double start = ThreadSeconds();
    for (auto _ : state)
        frame(*character, *mixer);
    ReportPerCharacter(state, ThreadSeconds() - start);
    character->Release();
    return true;
}

// Microseconds per plain copy of the character's vertices, once measured: the reference
// the skinning figures are given against.
double copyMicroseconds = 0.0;

void ReportAgainstCopy(benchmark::State& state)
{
    if (copyMicroseconds > 0.0)
        state.counters["ratio_to_copy"] =
            state.counters["microseconds_per_character"].value / copyMicroseconds;
}

// The reference: the same vertex bytes copied as they are into a buffer of their size
// (what skinning costs at the least, since it writes every byte it reads).
void CopyVertices5000(benchmark::State& state)
{
    Setup& setup = Shared();
    std::string error = setup.error;
    Base::RiggedModelRef* character = error.empty() ? LoadCharacter(setup, error) : nullptr;
    if (!error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::vector<std::uint8_t>& source = character->GetModel()->GetObject()->GetVertices();
    std::vector<std::uint8_t> target(source.size());
    double start = ThreadSeconds();
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    ReportPerCharacter(state, ThreadSeconds() - start);
    copyMicroseconds = state.counters["microseconds_per_character"].value;
    character->Release();
}
BENCHMARK(CopyVertices5000)->Unit(benchmark::kMicrosecond);

void Skin5000Vertices(benchmark::State& state)
{
    if (RunCharacter(state, [](Base::RiggedModelRef& character, AnimationMixer& mixer)
                     { character.Skin(mixer); }))
    {
        state.counters["vertices"] = 5041;
        ReportAgainstCopy(state);
    }
}
BENCHMARK(Skin5000Vertices)->Unit(benchmark::kMicrosecond);

void CharacterFrame(benchmark::State& state)
{
    if (RunCharacter(state,
                     [](Base::RiggedModelRef& character, AnimationMixer& mixer)
                     {
                         mixer.Update(FrameSeconds);
                         character.Skin(mixer);
                     }))
        ReportAgainstCopy(state);
}
BENCHMARK(CharacterFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
