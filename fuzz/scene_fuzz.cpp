// Scene files from arbitrary bytes: the input is split at its first zero byte into the
// scene "./s.xml" and a second file "./t.xml" that it (or anything) may name as its sky
// box. The scene is loaded through the factory registry, run for a few frames (trigger
// delivery, render lists, the passes without a device) and unloaded. Loading must end,
// cycles included, and succeed or fail with an engine exception; nothing may leak.
//
// Scenes load through the world's own LoadScene and ReleaseScene; their tasks run one
// after the other on the fuzzing thread, in the order the world queues them. Besides
// three entity kinds of its own, the target creates every common entity (cameras, screen
// effects, event, model and helper entities) by its type name; without a window or a
// resource manager they read their XML and take part in frames and trigger delivery
// without resources.

#include "FuzzWorkingFolder.h"
#include "core/debug/Exception.h"
#include "core/tasks/Task.h"
#include "io/VirtualFileMan.h"
#include "toolbox/entities/base/entity/IEntity.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/common/CommonEntities.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/IViewpoint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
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

// Entity kinds of every pass, so that loading, parents, triggers and sorting all run.
class Drawn : public IEntity
{
public:
    void LoadXml(XmlNode* element, LoadingInterface* loading) override
    {
        IEntity::LoadXml(element, loading);
        // The position decides the pass, so every pass gets entities from the input.
        Base::Vector3 at = GetPosition();
        int pass = int(std::fabs(at.x)) % 4;
        if (pass == 1)
            SetRenderSettings(&transparent);
        else if (pass == 2)
        {
            post.SetPriority(std::int32_t(at.y));
            SetRenderSettings(&post);
        }
        else if (pass == 3)
        {
            background.SetPriority(std::int32_t(at.z));
            SetRenderSettings(&background);
        }
        else
            SetRenderSettings(&opaque);
    }
    // Answers "Fire" by firing its trigger list "Fired": chains and loops of triggers.
    bool HandleEvent(std::string_view name, FrameInfo* frameInfo, IEntity* source,
                     Korvane::Collections::KeyValues* values) override
    {
        if (name == "Fire")
        {
            FireTrigger("Fired", frameInfo);
            return true;
        }
        return IEntity::HandleEvent(name, frameInfo, source, values);
    }

    IRenderSettingsRendable opaque;
    IRenderSettingsRendableTransparent transparent;
    IRenderSettingsRendablePost post;
    IRenderSettingsRendableBackground background;
};

class View : public Interfaces::IViewpoint, public IEntity
{
public:
    std::int32_t GetSpareValue() override { return 0; }
    float GetFieldOfView() override { return 1.0f; }
    float GetNear() override { return 1.0f; }
    float GetFar() override { return 100.0f; }
    float GetAspect() override { return 0.0f; }
    std::uint16_t GetBorder() override { return 0; }
    Base::Matrix4 GetCameraMatrix() override { return GetWorldMatrix(); }
};

Base::Technical::EntityFactory<IEntity> plainFactory(u"FuzzEntity");
Base::Technical::EntityFactory<Drawn> drawnFactory(u"FuzzDrawn");
Base::Technical::EntityFactory<View> viewFactory(u"FuzzView");

// The world itself loads and releases the scenes (LoadScene, ReleaseScene); only its
// scene tasks run here, in the order it queues them, on the fuzzing thread, as the task
// manager would run them on one thread: an unload always after the load of its scene.
class FuzzWorld : public Base::World
{
public:
    using World::World;

    // Runs the queued tasks, and those they queue, until none is left. A load that fails
    // raises an engine exception, which is the expected end of a bad scene.
    void RunSceneTasks()
    {
        while (!queued.empty())
        {
            std::unique_ptr<Korvane::Tasks::Task> task = std::move(queued.front());
            queued.pop_front();
            try
            {
                task->Run();
            }
            catch (Korvane::Debug::Exception* error)
            {
                delete error;
            }
        }
    }

protected:
    void QueueSceneTask(Korvane::Tasks::Task* task, Korvane::Tasks::PriorityGroup*) override
    {
        queued.emplace_back(task);
    }

private:
    std::deque<std::unique_ptr<Korvane::Tasks::Task>> queued;
};

std::unique_ptr<Korvane::Core::VirtualFileMan> files;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argumentCount, char*** arguments)
{
    KeepFuzzerPathsAbsolute(argumentCount, arguments);
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("scene_fuzz." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    files = std::make_unique<Korvane::Core::VirtualFileMan>();
    Toolbox::Entities::Common::CommonEntities::Link();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    const char* split = std::find(text, text + size, '\0');
    std::ofstream("s.xml", std::ios::binary | std::ios::trunc).write(text, split - text);
    const char* second = split == text + size ? split : split + 1;
    std::ofstream("t.xml", std::ios::binary | std::ios::trunc).write(second, text + size - second);

    FuzzWorld world(files.get());
    Scene* scene = world.LoadScene(u"./s.xml", false, false);
    world.RunSceneTasks();
    if (scene->IsLoaded())
    {
        Interfaces::FrameInfo frame;
        frame.world = &world;
        frame.frameTime = 0.25f;
        frame.frameTimeMs = 250;
        for (int step = 0; step < 4; ++step)
        {
            frame.viewpoint = scene->GetCurrentViewpoint();
            scene->Update(&frame);
            scene->PrepareRender(&frame);
            Base::RenderContext context;
            scene->RenderMain(&context);
            scene->RenderPost(&context);
            scene->AfterRender(&frame);
            if (context.GetEntityDepth() != 1 || context.GetSceneDepth() != 1)
                std::abort();
        }
    }
    world.ReleaseScene(scene);
    world.RunSceneTasks();
    if (!world.GetScenes().empty() || world.GetPendingSceneTasks() != 0)
        std::abort();
    return 0;
}
