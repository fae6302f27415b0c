// The scene's share of a frame and the time to load a scene file:
//  - one frame of a scene of 2,000 entities (opaque, transparent at spread distances,
//    post and background with priorities) with 200 triggers in flight: first frames,
//    scheduled updates, trigger delivery, entity updates, the four render lists built
//    by insertion, and PrepareRender;
//  - the same frame's render passes walked without a device (BeginRender, Render,
//    EndRender of every listed entity);
//  - loading a 500-entity scene file (positions, triggers, parents) from disk through
//    the factory registry;
//  - whole frames of a world showing that 2,000-entity scene through the environment,
//    on a window and an unpaced device (SDL's offscreen driver without a display), with
//    the share of each frame during which the device lock is held ("lock_share": the
//    lock's held time over the wall time; loader threads cannot upload meanwhile), beside
//    the frame time ("ms_per_frame").
// Each triggered entity answers its event by queuing a new one with a delay, so the
// number of triggers in flight stays at 200.

#include "FrameBenchSupport.h"

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/strings/String.h"
#include "core/tasks/TaskManager.h"
#include "io/VirtualFileMan.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/GraphicalManager.h"
#include "toolbox/core/Environment.h"
#include "toolbox/entities/base/entity/IEntity.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/interfaces/FrameInfo.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

using namespace Toolbox::Entities;
using Base::IEntity;
using Base::Scene;

constexpr int SceneEntities = 2000;
constexpr int TriggersInFlight = 200;

class BenchEntity : public IEntity
{
public:
    bool HandleEvent(std::string_view name, FrameInfo* frameInfo, IEntity* source,
                     Korvane::Collections::KeyValues* values) override
    {
        if (name == "Ping")
        {
            // Another ping to the next entity, due in about a second.
            frameInfo->GetScene()->QueueTrigger(0.5f + float(counter++ % 8) * 0.125f, this, next,
                                                "Ping", std::nullopt);
            return true;
        }
        return IEntity::HandleEvent(name, frameInfo, source, values);
    }
    void Update(FrameInfo* frameInfo) override { seconds += frameInfo->GetFrameTime(); }

    Base::OptionalWString next;
    float seconds = 0.0f;
    int counter = 0;
    IRenderSettingsRendable opaque;
    IRenderSettingsRendableTransparent transparent;
    IRenderSettingsRendablePost post;
    IRenderSettingsRendableBackground background;
};

Base::Technical::EntityFactory<BenchEntity> benchFactory(u"BenchEntity");

// A scratch folder as the working folder, with a file manager there.
struct Folder
{
    Folder()
    {
        previous = std::filesystem::current_path();
        path =
            std::filesystem::temp_directory_path() / ("world_bench." + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
        files = std::make_unique<Korvane::Core::VirtualFileMan>();
    }
    ~Folder()
    {
        files.reset();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
    std::filesystem::path previous, path;
    std::unique_ptr<Korvane::Core::VirtualFileMan> files;
};

std::u16string NameOf(int index)
{
    return u"e" + Korvane::Strings::FormatIntWide(index);
}

// Adds 2,000 entities of every pass to the scene and queues 200 triggers.
void PopulateScene(Scene& scene)
{
    for (int index = 0; index < SceneEntities; ++index)
    {
        auto* entity = new BenchEntity();
        entity->SetName(NameOf(index));
        entity->next = NameOf((index * 7 + 1) % SceneEntities);
        entity->SetPosition({float(index % 50), float(index / 50), float((index * 13) % 31)});
        switch (index % 8)
        {
        case 0:
            entity->SetRenderSettings(&entity->post);
            entity->post.SetPriority(index % 5);
            break;
        case 1:
            entity->SetRenderSettings(&entity->background);
            entity->background.SetPriority(index % 3);
            break;
        case 2:
        case 3:
            entity->SetRenderSettings(&entity->transparent);
            break;
        case 4:
            break; // not drawn
        default:
            entity->SetRenderSettings(&entity->opaque);
        }
        scene.AddEntity(entity);
    }
    for (int index = 0; index < TriggersInFlight; ++index)
        scene.QueueTrigger(float(index % 10) * 0.1f, nullptr, NameOf(index * 10), "Ping",
                           std::nullopt);
}

// A scene of 2,000 entities of every pass with 200 triggers queued.
std::unique_ptr<Scene> BuildScene(Base::World& world)
{
    auto scene = std::make_unique<Scene>(u"./bench.xml", &world);
    PopulateScene(*scene);
    return scene;
}

// The populated scene in its own folder, with the 60 Hz frame the scene benchmarks step it by.
struct SceneRun
{
    Folder folder;
    Base::World world{folder.files.get()};
    std::unique_ptr<Scene> scene = BuildScene(world);
    Interfaces::FrameInfo frame;

    SceneRun()
    {
        frame.world = &world;
        frame.frameTime = 1.0f / 60.0f;
    }
};

void SceneFrame(benchmark::State& state)
{
    SceneRun run;
    std::unique_ptr<Scene>& scene = run.scene;
    Interfaces::FrameInfo& frame = run.frame;
    frame.frameTimeMs = 16;
    for (auto _ : state)
    {
        scene->Update(&frame);
        scene->PrepareRender(&frame);
        benchmark::DoNotOptimize(scene->GetTransparentList().data());
    }
    state.counters["triggers"] = double(scene->GetQueuedTriggerCount());
    state.counters["drawn"] =
        double(scene->GetOpaqueList().size() + scene->GetTransparentList().size() +
               scene->GetPostList().size() + scene->GetBackgroundList().size());
}
BENCHMARK(SceneFrame)->Unit(benchmark::kMicrosecond);

void ScenePasses(benchmark::State& state)
{
    SceneRun run;
    std::unique_ptr<Scene>& scene = run.scene;
    scene->Update(&run.frame);
    for (auto _ : state)
    {
        Base::RenderContext context;
        scene->RenderMain(&context);
        scene->RenderPost(&context);
        benchmark::DoNotOptimize(context.GetEntityDepth());
    }
}
BENCHMARK(ScenePasses)->Unit(benchmark::kMicrosecond);

void LoadSceneFile(benchmark::State& state)
{
    Folder folder;
    {
        std::ofstream file("load.xml");
        file << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Scene>\n\t<Meta><Background "
                "colour=\"FF102030\"/></Meta>\n"
                "\t<Entities>\n";
        for (int index = 0; index < 500; ++index)
        {
            file << "\t\t<Entity type=\"BenchEntity\" id=\"e" << index << "\"";
            if (index % 4 == 3)
                file << " parent=\"e" << index - 1 << (index % 8 == 7 ? "$hand" : "") << "\"";
            file << ">\n\t\t\t<Position location=\"" << index % 17 << " " << index % 5 << ".5 "
                 << index / 10 << "\" lookat=\"0 1 0\"/>\n";
            if (index % 2 == 0)
                file << "\t\t\t<TriggersOut><TriggerOut name=\"FirstFrame\"><Trigger "
                        "trigger=\"Ping\" id=\"e"
                     << index + 1
                     << "\" time=\"0.5\" values=\"Hide: 0;\"/></TriggerOut></TriggersOut>\n";
            file << "\t\t</Entity>\n";
        }
        file << "\t</Entities>\n</Scene>\n";
    }
    Base::World world(folder.files.get());
    for (auto _ : state)
    {
        Scene scene(u"./load.xml", &world);
        scene.Load();
        benchmark::DoNotOptimize(scene.GetEntities().size());
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(LoadSceneFile)->Unit(benchmark::kMillisecond);

// A window with an unpaced device, the environment, and a world with its resource
// manager showing the populated scene; made once and kept for the process.
struct WorldFrames
{
    using Clock = std::chrono::steady_clock;

    Folder folder;
    std::unique_ptr<Korvane::Graphical::GraphicalManager> graphics;
    Toolbox::Core::Environment environment;
    std::unique_ptr<Base::World> world;
    std::string problem;

    WorldFrames()
    {
        FrameBench::UseOffscreenWithoutDisplay();
        // Unpaced presents: a frame lasts as long as its work.
        graphics = FrameBench::OpenUnpacedWindow(u"World benchmark", 400, 300, 2, problem);
        environment.MakeCurrent();
        std::ofstream("frames.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                       "<Scene><Meta><Background colour=\"FF102030\"/></Meta>"
                                       "<Entities/></Scene>\n";
        world = std::make_unique<Base::World>(folder.files.get());
        world->SetCursorFree(true);
        world->Initialise();
        Scene* scene = world->LoadScene(u"./frames.xml", false, false);
        Korvane::Core::Root::Get()->GetTaskManager()->Drain();
        PopulateScene(*scene);
        world->SwitchToScene(scene);
        world->ReleaseScene(scene);
        auto deadline = Clock::now() + std::chrono::seconds(60);
        while (world->IsLoading() || world->GetActiveScene() != scene)
        {
            if (Clock::now() > deadline)
            {
                problem = "the scene was not shown";
                return;
            }
            environment.DrawFrame();
        }
    }
};

std::filesystem::path framesFolder;

WorldFrames& SharedFrames()
{
    // Kept to the end of the process: the task manager's workers outlive the benchmarks.
    // Only its scratch folder is removed at exit.
    static WorldFrames* frames = []
    {
        auto* made = new WorldFrames();
        framesFolder = made->folder.path;
        std::atexit([] { std::filesystem::remove_all(framesFolder); });
        return made;
    }();
    return *frames;
}

void WorldFrameDeviceLock(benchmark::State& state)
{
    WorldFrames& frames = SharedFrames();
    if (!frames.problem.empty())
    {
        state.SkipWithError(frames.problem.c_str());
        return;
    }
    Korvane::GPU::DeviceMutex& mutex = frames.graphics->GetDevice()->Mutex();
    std::int64_t count = 0;
    WorldFrames::Clock::duration heldBefore = mutex.HeldTime();
    WorldFrames::Clock::time_point start = WorldFrames::Clock::now();
    for (auto _ : state)
    {
        frames.environment.DrawFrame();
        ++count;
    }
    double wall = std::chrono::duration<double>(WorldFrames::Clock::now() - start).count();
    double held = std::chrono::duration<double>(mutex.HeldTime() - heldBefore).count();
    state.counters["ms_per_frame"] = wall * 1000.0 / double(std::max<std::int64_t>(count, 1));
    state.counters["lock_ms_per_frame"] = held * 1000.0 / double(std::max<std::int64_t>(count, 1));
    state.counters["lock_share"] = wall > 0.0 ? held / wall : 0.0;
    Scene* scene = frames.world->GetActiveScene();
    state.counters["triggers"] = double(scene ? scene->GetQueuedTriggerCount() : 0);
}
BENCHMARK(WorldFrameDeviceLock)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
