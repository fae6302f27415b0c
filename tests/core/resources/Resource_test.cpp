// The resource load states, driven step by step on the test thread (a task manager
// without workers: a step runs only when the test runs one), and once under load with
// real workers.

#include "core/Root.h"
#include "core/debug/Exception.h"
#include "core/resources/Resource.h"
#include "core/tasks/PriorityGroup.h"
#include "core/tasks/TaskManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using Korvane::Core::Root;
using Korvane::Core::TaskManager;
using Korvane::Debug::Exception;
using Korvane::Resources::Resource;
using Korvane::Tasks::PriorityGroup;
using Korvane::Tasks::Task;

namespace
{

// What happened to the resources of a test, in order.
struct Journal
{
    std::mutex lock;
    std::vector<std::string> entries;
    PriorityGroup* groupA = nullptr;
    PriorityGroup* groupB = nullptr;

    void Add(std::string entry)
    {
        std::lock_guard<std::mutex> guard(lock);
        entries.push_back(std::move(entry));
    }
    std::string GroupName(Task* task)
    {
        if (task->Group() == groupA)
            return "A";
        if (task->Group() == groupB)
            return "B";
        return task->Group() ? "?" : "-";
    }
};

// A resource whose steps are scripted: load steps report more work `moreLoadSteps`
// times, and may throw.
class ScriptedResource : public Resource
{
public:
    ScriptedResource(Journal& journal, int moreLoadSteps = 0, bool loadThrows = false)
        : journal(journal), moreLoadSteps(moreLoadSteps), loadThrows(loadThrows)
    {
    }

    bool* deleted = nullptr;
    bool unloadThrows = false;

protected:
    ~ScriptedResource() override
    {
        if (deleted)
            *deleted = true;
    }

    std::int32_t LoadStep(Task* task) override
    {
        journal.Add("load" + journal.GroupName(task));
        if (loadThrows)
            throw new Exception(u"The data is damaged.");
        return moreLoadSteps-- > 0 ? 1 : 0;
    }
    std::int32_t UnloadStep(Task* task) override
    {
        journal.Add("unload" + journal.GroupName(task));
        if (unloadThrows)
            throw new Exception(u"Cannot unload.");
        return 0;
    }
    bool BeforeDelete(Task* task) override
    {
        journal.Add(task ? "delete-by-task" : "delete-at-once");
        return false;
    }

private:
    Journal& journal;
    int moreLoadSteps;
    bool loadThrows;
};

class ResourceStates : public testing::Test
{
protected:
    void SetUp() override
    {
        Root::Get()->CreateTaskManager(0);
        journal.groupA = &groupA;
        journal.groupB = &groupB;
    }
    void TearDown() override { Root::Get()->GetTaskManager()->StopThreads(); }

    TaskManager& Tasks() { return *Root::Get()->GetTaskManager(); }

    void RunAll()
    {
        while (Tasks().PendingCount() > 0)
            Tasks().RunOne();
    }

    // Plays a script: L RequestLoad, U RequestUnload, R Release, O Reload (all in group A),
    // r one task step, * every step that is left.
    void Play(Resource* resource, const std::string& script)
    {
        for (char action : script)
        {
            switch (action)
            {
            case 'L':
                Resource::RequestLoad(&groupA, resource);
                break;
            case 'U':
                Resource::RequestUnload(&groupA, resource);
                break;
            case 'R':
                Resource::Release(resource, &groupA);
                break;
            case 'O':
                Resource::Reload(resource);
                break;
            case 'r':
                Tasks().RunOne();
                break;
            case '*':
                RunAll();
                break;
            }
        }
    }

    std::string Entries()
    {
        std::string text;
        for (const std::string& entry : journal.entries)
            text += (text.empty() ? "" : " ") + entry;
        return text;
    }

    PriorityGroup groupA{nullptr, 0, 10};
    PriorityGroup groupB{nullptr, 0, 10};
    Journal journal;
};

struct Transition
{
    const char* script;
    int moreLoadSteps;
    // Expected steps in order ("load"/"unload" with the group they ran in, A or B, "-"
    // without a group) and the end: a state, or deleted.
    const char* steps;
    int state; // -1: the resource was deleted
};

TEST_F(ResourceStates, TransitionTable)
{
    const Transition table[] = {
        {"L*", 0, "loadA", Resource::Loaded},
        // Unload requested before the load ran: the load runs, then an unload follows.
        {"LU*", 0, "loadA unloadA", Resource::Unloaded},
        {"L*U*", 0, "loadA unloadA", Resource::Unloaded},
        // Load requested while the unload is still queued: the unload chains a load.
        {"L*UL*", 0, "loadA unloadA loadA", Resource::Loaded},
        // Requests that change nothing.
        {"U*", 0, "", Resource::Unloaded},
        {"L*L*", 0, "loadA", Resource::Loaded},
        {"LL*", 0, "loadA", Resource::Loaded},
        // Four load steps in sequence, then loaded.
        {"L*", 3, "loadA loadA loadA loadA", Resource::Loaded},
        {"Lr", 3, "loadA", Resource::Loading},
        // Release: at once when unloaded, after an unload when loaded or loading.
        {"R", 0, "delete-at-once", -1},
        {"L*R*", 0, "loadA unloadA delete-by-task", -1},
        {"LR*", 0, "loadA unloadA delete-by-task", -1},
        {"L*UR*", 0, "loadA unloadA delete-by-task", -1},
        {"L*U*R", 0, "loadA unloadA delete-at-once", -1},
        // Reload runs without a group.
        {"L*O*", 0, "loadA unload- load-", Resource::Loaded},
    };
    for (const Transition& row : table)
    {
        SCOPED_TRACE(std::string("script ") + row.script + ", more load steps " + std::to_string(row.moreLoadSteps));
        journal.entries.clear();
        bool deleted = false;
        auto* resource = new ScriptedResource(journal, row.moreLoadSteps);
        resource->deleted = &deleted;
        Play(resource, row.script);
        EXPECT_EQ(Entries(), row.steps);
        if (row.state < 0)
        {
            EXPECT_TRUE(deleted);
            continue;
        }
        ASSERT_FALSE(deleted);
        EXPECT_EQ(resource->GetState(), row.state);
        RunAll();
        Resource::Release(resource, nullptr);
        RunAll();
        EXPECT_TRUE(deleted);
    }
}

TEST_F(ResourceStates, PendingTaskMovesToTheGroupOfTheLaterRequestAndFollowersKeepIt)
{
    auto* resource = new ScriptedResource(journal, 1);
    Resource::RequestLoad(&groupA, resource);
    Resource::RequestLoad(&groupB, resource); // re-queues the pending load in B
    RunAll();
    EXPECT_EQ(Entries(), "loadB loadB");
    Resource::Release(resource, &groupA);
    RunAll();
}

TEST_F(ResourceStates, AThrowingLoadStepLeavesTheResourceFailedWithItsError)
{
    bool deleted = false;
    auto* resource = new ScriptedResource(journal, 0, true);
    resource->deleted = &deleted;
    Play(resource, "L*");
    ASSERT_EQ(resource->GetState(), Resource::Failed);
    ASSERT_NE(resource->GetError(), nullptr);
    EXPECT_EQ(resource->GetError()->GetMessage(), u"The data is damaged.");
    EXPECT_FALSE(Tasks().HasError()) << "a failed step does not stop the program";
    EXPECT_TRUE(resource->IsUnloadedOrFailed());

    // Later requests queue nothing.
    Resource::RequestLoad(&groupA, resource);
    Resource::RequestUnload(&groupA, resource);
    Resource::Reload(resource);
    EXPECT_EQ(Tasks().PendingCount(), 0u);
    EXPECT_EQ(resource->GetState(), Resource::Failed);

    // A failed resource holds nothing: releasing it deletes it at once (it would
    // otherwise never be deleted).
    Resource::Release(resource, &groupA);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(Entries(), "loadA delete-at-once");
}

TEST_F(ResourceStates, ALoadThatFailsAfterTheReleaseStillEndsInDeletion)
{
    bool deleted = false;
    auto* resource = new ScriptedResource(journal, 0, true);
    resource->deleted = &deleted;
    Play(resource, "LR*");
    EXPECT_TRUE(deleted);
    EXPECT_EQ(Entries(), "loadA unloadA delete-by-task");
}

TEST_F(ResourceStates, AThrowingUnloadStepLeavesItFailedOrDeletesAReleasedOne)
{
    bool deleted = false;
    auto* failing = new ScriptedResource(journal);
    failing->deleted = &deleted;
    failing->unloadThrows = true;
    Play(failing, "L*U*");
    EXPECT_EQ(failing->GetState(), Resource::Failed);
    EXPECT_EQ(failing->GetError()->GetMessage(), u"Cannot unload.");
    Resource::Release(failing, nullptr);
    EXPECT_TRUE(deleted);

    deleted = false;
    auto* released = new ScriptedResource(journal);
    released->deleted = &deleted;
    released->unloadThrows = true;
    Play(released, "L*R*");
    EXPECT_TRUE(deleted);
}

// Bookkeeping errors are not the resource's: they end the program through the task manager.
class FollowerRefusingResource : public ScriptedResource
{
public:
    using ScriptedResource::ScriptedResource;
    // The resource is stuck after the error; the test deletes it itself.
    ~FollowerRefusingResource() override = default;

protected:
    Task* CreateLoadTask() override
    {
        if (created++ > 0)
            throw 42;
        return ScriptedResource::CreateLoadTask();
    }

private:
    int created = 0;
};

TEST_F(ResourceStates, AnUnknownErrorInTheBookkeepingBecomesATaskError)
{
    std::unique_ptr<FollowerRefusingResource> resource(new FollowerRefusingResource(journal, 1));
    Play(resource.get(), "Lr");
    ASSERT_TRUE(Tasks().HasError());
    std::unique_ptr<Exception> error(Tasks().TakeError());
    EXPECT_NE(error->Describe().find(u"Unknown error changing load state of Resource."), std::u16string::npos)
        << std::string(error->Describe().begin(), error->Describe().end());
}

// Requests from several threads while workers run the steps: steps of one resource never
// overlap, and each resource is deleted exactly once.
class CountingResource : public Resource
{
public:
    CountingResource(std::atomic<int>& overlaps, std::atomic<int>& deletions)
        : overlaps(overlaps), deletions(deletions)
    {
    }

protected:
    ~CountingResource() override { ++deletions; }
    std::int32_t LoadStep(Task*) override { return Step(true); }
    std::int32_t UnloadStep(Task*) override { return Step(false); }

private:
    std::int32_t Step(bool load)
    {
        if (busy.exchange(true))
            ++overlaps;
        std::this_thread::yield();
        busy = false;
        // Loads report more work now and then.
        return load && (++steps % 3 == 0) ? 1 : 0;
    }

    std::atomic<int>& overlaps;
    std::atomic<int>& deletions;
    std::atomic<bool> busy{false};
    std::atomic<int> steps{0};
};

TEST(ResourceConcurrency, StepsNeverOverlapAndEveryResourceIsDeletedOnce)
{
    Root::Get()->CreateTaskManager(4);
    TaskManager& tasks = *Root::Get()->GetTaskManager();
    constexpr int ResourceCount = 16;
    std::atomic<int> overlaps{0};
    std::atomic<int> deletions{0};
    std::vector<Resource*> resources;
    for (int index = 0; index < ResourceCount; ++index)
        resources.push_back(new CountingResource(overlaps, deletions));

    std::vector<std::thread> requesters;
    for (int thread = 0; thread < 3; ++thread)
        requesters.emplace_back([&, thread] {
            std::mt19937 random(thread);
            for (int request = 0; request < 2000; ++request)
            {
                Resource* resource = resources[random() % ResourceCount];
                if (random() % 2)
                    Resource::RequestLoad(nullptr, resource);
                else
                    Resource::RequestUnload(nullptr, resource);
            }
        });
    for (std::thread& requester : requesters)
        requester.join();
    for (Resource* resource : resources)
        Resource::Release(resource, nullptr);
    tasks.Drain();
    tasks.StopThreads();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(deletions.load(), ResourceCount);
}

} // namespace
