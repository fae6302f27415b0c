#pragma once
// A scratch folder holding the scene fixtures as "./scenes/...", a task manager of its
// own and a world reading through a file manager there (no window, no resource
// manager: scenes load on the task manager without groups).

#include "core/Root.h"
#include "core/tasks/TaskManager.h"
#include "io/IoTestSupport.h"
#include "io/VirtualFileMan.h"
#include "tests/toolbox/entity/EntityTestSupport.h"
#include "toolbox/entities/base/world/World.h"

#include <filesystem>
#include <memory>

namespace Toolbox::Entities::Tests
{

class SceneFolder : public Korvane::Tests::ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        std::filesystem::copy(std::filesystem::path(CORVELLE_SOURCE_DIR) /
                                  "tests/toolbox/world/fixtures",
                              "scenes", std::filesystem::copy_options::recursive);
        Korvane::Core::Root::Get()->CreateTaskManager(2);
        files = std::make_unique<Korvane::Core::VirtualFileMan>();
        world = std::make_unique<Base::World>(files.get());
        Probe::ResetLogs();
        Probe::spawnWhileReading = false;
    }

    void TearDown() override
    {
        // After a task error the manager stops taking tasks; there is nothing to drain.
        if (!taskFailed)
            Tasks().Drain();
        world.reset();
        try
        {
            Tasks().StopThreads();
        }
        catch (Korvane::Debug::Exception* error)
        {
            delete error;
        }
        files.reset();
        ScratchFolder::TearDown();
    }

    Korvane::Core::TaskManager& Tasks() { return *Korvane::Core::Root::Get()->GetTaskManager(); }

    // Runs the queued scene tasks until none is left.
    void Drain() { Tasks().Drain(); }
    // The chain of the task error that draining raises.
    std::string DrainError()
    {
        taskFailed = true;
        return ThrownChain([&] { Drain(); });
    }

    static void WriteScene(const std::string& path, const std::string& text)
    {
        WriteHostFile(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + text);
    }

    std::unique_ptr<Korvane::Core::VirtualFileMan> files;
    std::unique_ptr<Base::World> world;
    bool taskFailed = false;
};

} // namespace Toolbox::Entities::Tests
