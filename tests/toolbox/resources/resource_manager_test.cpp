// The resource manager's scheduling: sharing by path with reference counts, the groups
// that loads run in (and background loads moved to the foreground), progress, failed
// resources that must not keep the manager from emptying, and its exit checks.

#include "core/tasks/PriorityGroup.h"
#include "core/tasks/Task.h"
#include "tests/toolbox/resources/ResourceTestSupport.h"
#include "toolbox/entities/base/resources/DefaultTexture.h"
#include "toolbox/entities/base/resources/Material.h"
#include "toolbox/entities/base/resources/Shader.h"
#include "toolbox/entities/base/resources/Texture.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace Korvane::Tests
{
namespace
{

using Toolbox::Entities::Base::IResource;
using Toolbox::Entities::Base::Material;
using Toolbox::Entities::Base::ResourceMan;
using Toolbox::Entities::Base::Texture;

// A resource without files: its load step notes the group it ran in.
class ProbeResource : public IResource
{
public:
    using IResource::IResource;

    ~ProbeResource() override
    {
        if (deleted)
            *deleted = true;
    }

    bool* deleted = nullptr; // set when the resource is deleted
    Tasks::PriorityGroup* loadGroup = nullptr;
    std::atomic<int> loads{0};
    std::atomic<int> unloads{0};
    bool fail = false;

protected:
    std::int32_t LoadStep(Tasks::Task* task) override
    {
        loadGroup = task->Group();
        ++loads;
        if (fail)
            throw new Debug::Exception(u"probe failed");
        return 0;
    }
    std::int32_t UnloadStep(Tasks::Task*) override
    {
        ++unloads;
        return 0;
    }
};

// The manager with a way in for probe resources (as a Get of a new path would add them).
class ProbeManager : public ResourceMan
{
public:
    using ResourceMan::ResourceMan;

    ProbeResource* Add(std::u16string path, bool background)
    {
        Threads::Guard guard(lock);
        auto* probe = new ProbeResource(this, std::move(path));
        AddLocked(probe);
        AcquireLocked(probe, background);
        return probe;
    }
};

class SchedulingTest : public ResourceManTest
{
protected:
    std::unique_ptr<ResourceMan> CreateManager() override { return std::make_unique<ProbeManager>(*files); }
    ProbeManager& Probes() { return static_cast<ProbeManager&>(*resources); }
};

TEST_F(SchedulingTest, GroupsAreNestedWithTheirSlotsAndPriorities)
{
    Tasks::PriorityGroup* foreground = resources->GetForegroundGroup();
    Tasks::PriorityGroup* preload = resources->GetPreloadGroup();
    Tasks::PriorityGroup* unload = resources->GetUnloadGroup();
    EXPECT_EQ(foreground->Parent(), nullptr);
    EXPECT_EQ(foreground->GetSlotCount(), 3);
    EXPECT_EQ(foreground->GetPriority(), 100u);
    EXPECT_EQ(preload->Parent(), foreground);
    EXPECT_EQ(preload->GetSlotCount(), 1);
    EXPECT_EQ(preload->GetPriority(), 0u);
    EXPECT_EQ(unload->Parent(), foreground);
    EXPECT_TRUE(unload->IsUnlimited());
    EXPECT_EQ(unload->GetPriority(), 1000u);
}

TEST_F(SchedulingTest, NothingLoadsBeforeUpdateAndEachLoadRunsInTheGroupOfItsHolders)
{
    ProbeResource* needed = Probes().Add(u"needed", false);
    ProbeResource* preloaded = Probes().Add(u"preloaded", true);
    Settle();
    EXPECT_EQ(needed->loads.load(), 0);
    EXPECT_EQ(resources->GetQueueLengths().load, 2u);

    Frame();
    EXPECT_EQ(needed->loadGroup, resources->GetForegroundGroup());
    EXPECT_EQ(preloaded->loadGroup, resources->GetPreloadGroup());
    EXPECT_TRUE(needed->IsLoaded() && preloaded->IsLoaded());
    Frame();
    EXPECT_EQ(resources->GetQueueLengths().loading, 0u);

    needed->Release();
    preloaded->Release();
}

TEST_F(SchedulingTest, ABackgroundLoadNotYetStartedMovesToTheForeground)
{
    Tasks().PauseWorkers(true);
    ProbeResource* probe = Probes().Add(u"scene/prop", true);
    resources->Update(); // the load task waits in the preload group
    EXPECT_FALSE(probe->IsForeground());

    resources->Acquire(probe, false); // the scene is switched to
    EXPECT_TRUE(probe->IsForeground());
    EXPECT_EQ(probe->GetRefCount(), 2);
    resources->Update();
    Tasks().PauseWorkers(false);
    Settle();
    EXPECT_EQ(probe->loadGroup, resources->GetForegroundGroup());
    EXPECT_EQ(probe->loads.load(), 1);

    // A later background acquisition does not take the foreground flag away.
    resources->Acquire(probe, true);
    EXPECT_TRUE(probe->IsForeground());
    for (int holder = 0; holder < 3; ++holder)
        probe->Release();
}

TEST_F(SchedulingTest, TheLastReleaseUnloadsAndDeletesAndNothingIsLeft)
{
    ProbeResource* probe = Probes().Add(u"probe", false);
    resources->Acquire(probe, true);
    Frame();
    ASSERT_TRUE(probe->IsLoaded());

    probe->Release();
    Frame();
    EXPECT_EQ(probe->unloads.load(), 0);
    EXPECT_EQ(resources->GetResourceCount(), 1);

    probe->Release();
    EXPECT_EQ(resources->GetResourceCount(), 0);
    EXPECT_FALSE(resources->IsEmpty()); // the unload is still to come
    Frame();                            // unload task
    Frame();                            // deleted
    EXPECT_TRUE(resources->IsEmpty());
}

TEST_F(SchedulingTest, ProgressCountsLoadedResourcesAndForegroundOnes)
{
    EXPECT_TRUE(std::isnan(resources->GetForegroundProgress())); // 0 ÷ 0
    Tasks().PauseWorkers(true);
    ProbeResource* first = Probes().Add(u"first", false);
    ProbeResource* second = Probes().Add(u"second", false);
    ProbeResource* background = Probes().Add(u"background", true);
    EXPECT_FLOAT_EQ(resources->GetForegroundProgress(), 0.0f);
    EXPECT_FALSE(resources->IsForegroundLoaded());
    Tasks().PauseWorkers(false);
    Frame();
    EXPECT_TRUE(resources->IsForegroundLoaded());
    EXPECT_FLOAT_EQ(resources->GetForegroundProgress(), 1.0f);
    EXPECT_FLOAT_EQ(resources->GetOverallProgress(), 1.0f);
    EXPECT_TRUE(resources->IsAllLoaded());
    EXPECT_EQ(resources->GetResourceCount(), 3);
    for (IResource* resource : {static_cast<IResource*>(first), static_cast<IResource*>(second),
                                static_cast<IResource*>(background)})
        resource->Release();
}

TEST_F(SchedulingTest, AFailedResourceIsReportedNeverRetriedAndReleasedAtOnce)
{
    ProbeResource* good = Probes().Add(u"good", false);
    ProbeResource* bad = Probes().Add(u"bad", false);
    bad->fail = true;
    Frame();
    Frame();
    EXPECT_EQ(resources->GetFailedResource(), bad);
    EXPECT_EQ(Message(bad->GetError()), "probe failed");
    EXPECT_EQ(bad->loads.load(), 1);
    // Never retried, so never waited for: every load check counts it as finished.
    EXPECT_TRUE(resources->IsForegroundLoaded());
    EXPECT_TRUE(resources->IsAllLoaded());
    EXPECT_FLOAT_EQ(resources->GetForegroundProgress(), 1.0f);
    EXPECT_FLOAT_EQ(resources->GetOverallProgress(), 1.0f);

    bad->Release();
    good->Release();
    EXPECT_TRUE(Frames([&] { return resources->IsEmpty(); }));
}

// IsAllLoaded remembers its answer until a resource's state or the list changes: every
// kind of change must reach it, or a still world would wait on a stale answer.
TEST_F(SchedulingTest, AllLoadedFollowsLoadsStartedFinishedFailedAndUnloaded)
{
    ASSERT_TRUE(Frames([&] { return resources->IsAllLoaded(); }));
    std::uint64_t looks = resources->GetLoadCheckLooks();
    for (int call = 0; call < 100; ++call)
        ASSERT_TRUE(resources->IsAllLoaded());
    EXPECT_LE(resources->GetLoadCheckLooks(), looks + 1) << "unchanged resources were looked at again";

    Tasks().PauseWorkers(true);
    ProbeResource* probe = Probes().Add(u"probe", false);
    EXPECT_FALSE(resources->IsAllLoaded()); // listed, not yet loading
    resources->Update();
    EXPECT_FALSE(resources->IsAllLoaded()); // loading
    Tasks().PauseWorkers(false);
    Settle();
    EXPECT_TRUE(resources->IsAllLoaded()); // loaded

    // State changes that bypass the manager: an unload asked of the resource itself.
    Tasks().PauseWorkers(true);
    Korvane::Resources::Resource::RequestUnload(nullptr, probe);
    EXPECT_FALSE(resources->IsAllLoaded()); // unloading
    Tasks().PauseWorkers(false);
    Settle();
    EXPECT_FALSE(resources->IsAllLoaded()); // unloaded
    Korvane::Resources::Resource::RequestLoad(nullptr, probe);
    Settle();
    EXPECT_TRUE(resources->IsAllLoaded());

    // A failed load counts as finished; its release leaves the others all loaded.
    ProbeResource* bad = Probes().Add(u"bad", false);
    bad->fail = true;
    EXPECT_FALSE(resources->IsAllLoaded());
    EXPECT_EQ(resources->GetFailedResource(), nullptr);
    Frame();
    EXPECT_TRUE(resources->IsAllLoaded());
    EXPECT_EQ(resources->GetFailedResource(), bad);
    bad->Release();
    EXPECT_TRUE(resources->IsAllLoaded());
    EXPECT_EQ(resources->GetFailedResource(), nullptr);

    // A background resource keeps the foreground check satisfied until a holder needs it
    // now; its last release takes it off the list.
    Tasks().PauseWorkers(true);
    ProbeResource* waiting = Probes().Add(u"waiting", true);
    EXPECT_FALSE(resources->IsAllLoaded());
    EXPECT_TRUE(resources->IsForegroundLoaded());
    resources->Acquire(waiting, false);
    EXPECT_FALSE(resources->IsForegroundLoaded());
    waiting->Release();
    waiting->Release(); // never loaded: off the list, nothing left to wait for
    Tasks().PauseWorkers(false);
    EXPECT_TRUE(resources->IsAllLoaded());
    EXPECT_TRUE(resources->IsForegroundLoaded());
    probe->Release();
    EXPECT_TRUE(Frames([&] { return resources->IsEmpty(); }));
    EXPECT_TRUE(resources->IsAllLoaded());
}

TEST_F(SchedulingTest, ExitUnloadsAndDeletesWhatWasReleasedSinceTheLastFrame)
{
    bool deleted = false;
    ProbeResource* probe = Probes().Add(u"late", false);
    probe->deleted = &deleted;
    Frame();
    ASSERT_TRUE(probe->IsLoaded());
    probe->Release(); // no frame follows: the exit itself hands out the unload
    resources->Deinitialise();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(resources->IsEmpty());
    resources.reset();
}

TEST_F(SchedulingTest, ExitRaisesTheAssertionWhenALoadStillHoldsAForegroundSlot)
{
    std::mutex gate;
    std::unique_lock<std::mutex> closed(gate);
    // A task of the foreground group that cannot end until the gate opens.
    struct Blocked : Tasks::Task
    {
        std::mutex* gate;
        void Run() override { std::lock_guard<std::mutex> wait(*gate); }
    };
    auto* blocked = new Blocked;
    blocked->gate = &gate;
    Tasks().Add(blocked, resources->GetForegroundGroup());
    ASSERT_TRUE(Graphical::Testing::Eventually(
        [&] { return resources->GetForegroundGroup()->GetTakenSlotCount() == 1; }));

    std::string text;
    try
    {
        resources->Deinitialise();
    }
    catch (Strings::WString* thrown)
    {
        text = Strings::ToUtf8(*thrown);
        delete thrown;
    }
    closed.unlock();
    Settle();
    EXPECT_NE(text.find("Base Resource Manager"), std::string::npos) << text;
    EXPECT_NE(text.find("Fatal Assertion failed:\n Assert(ResourceManProps.MainResPriorityGroup->"
                        "GetTakenSlotCount() == 0);"),
              std::string::npos)
        << text;
    resources->Deinitialise(); // the slot is free now
    resources.reset();
}

class SharingTest : public ResourceManTest
{
protected:
    void WriteMaterial()
    {
        WritePng("walls/brick.png", 8, 8, 32, [](unsigned, unsigned) { return 0xFF804020u; });
        WriteXml("walls/brick.nfmat", R"(<M><Textures albedo="brick.png"/></M>)");
    }
};

TEST_F(SharingTest, TwoHoldersShareOneMaterialUnloadedOnlyAfterBothReleasedIt)
{
    WriteMaterial();
    Material* first = resources->GetMaterial(u"walls/brick", false);
    Material* second = resources->GetMaterial(u"walls/brick", false);
    ASSERT_EQ(first, second);
    EXPECT_EQ(first->GetRefCount(), 2);
    ASSERT_TRUE(LoadedOrFailed(first));
    ASSERT_TRUE(first->IsLoaded()) << Message(first->GetError());
    Texture* texture = first->GetAlbedo();
    EXPECT_EQ(texture->GetPath(), u"walls/brick.png");
    EXPECT_EQ(resources->GetResourceCount(), 2);

    first->Release();
    Frame();
    Frame();
    EXPECT_TRUE(second->IsLoaded());
    EXPECT_EQ(resources->GetMaterial(u"walls/brick", false), second); // still cached
    second->Release();

    second->Release();
    EXPECT_EQ(resources->GetResourceCount(), 1); // the texture goes with the material's unload
    EXPECT_TRUE(Frames([&] { return resources->IsEmpty(); }));
    EXPECT_EQ(resources->GetResourceCount(), 0);
}

TEST_F(SharingTest, PathsAreKeysAsGivenAndAReleasedPathGetsANewResource)
{
    WriteMaterial();
    Texture* texture = resources->GetTexture(u"walls/brick.png", true);
    Texture* otherSpelling = resources->GetTexture(u"walls/./brick.png", true);
    EXPECT_NE(texture, otherSpelling);
    ASSERT_TRUE(LoadedOrFailed(otherSpelling));
    otherSpelling->Release();

    texture->Release(); // on the unload queue now: the cache no longer lists it
    Texture* again = resources->GetTexture(u"walls/brick.png", true);
    EXPECT_EQ(again->GetRefCount(), 1);
    again->Release();
}

TEST_F(SharingTest, LoweringTheTextureQualityReloadsTexturesWhileMaterialsShowTheDefault)
{
    WritePng("big/wall.png", 1024, 512, 32, [](unsigned x, unsigned) { return 0xFF000000u | x; });
    WriteXml("big/wall.nfmat", R"(<M><Textures albedo="wall.png"/></M>)");
    Material* material = resources->GetMaterial(u"big/wall", false);
    ASSERT_TRUE(LoadedOrFailed(material));
    ASSERT_TRUE(material->IsLoaded()) << Message(material->GetError());
    Texture* texture = material->GetAlbedo();
    EXPECT_EQ(texture->GetBuffer()->GetDescription().width, 1024u);
    EXPECT_EQ(material->GetShownTexture(), texture->GetBuffer());

    EXPECT_TRUE(resources->IsAllLoaded());

    resources->SetTextureSize(-1, 64);
    Settle(); // the unload runs at once in the foreground group
    EXPECT_FALSE(texture->IsLoaded());
    EXPECT_FALSE(material->IsLoaded());
    EXPECT_FALSE(resources->IsAllLoaded());
    EXPECT_EQ(material->GetShownTexture(), static_cast<Graphical::TextureBuffer*>(resources->GetDefaultTexture()));
    EXPECT_EQ(resources->GetQueueLengths().reload, 1u);

    ASSERT_TRUE(Frames([&] { return material->IsLoaded(); }));
    EXPECT_EQ(material->GetAlbedo(), texture); // the same resource, loaded again
    EXPECT_EQ(texture->GetBuffer()->GetDescription().width, 512u);
    EXPECT_EQ(material->GetShownTexture(), texture->GetBuffer());
    EXPECT_TRUE(resources->IsAllLoaded());

    resources->SetTextureSize(-1, 64); // unchanged: nothing reloads
    EXPECT_EQ(resources->GetQueueLengths().reload, 0u);
    EXPECT_TRUE(texture->IsLoaded());
    material->Release();
}

TEST_F(SharingTest, ATextureAcquiredInTheForegroundIsAskedForByItsMaterialInTheForeground)
{
    WriteMaterial();
    Material* preloaded = resources->GetMaterial(u"walls/brick", true);
    ASSERT_TRUE(LoadedOrFailed(preloaded));
    EXPECT_FALSE(preloaded->GetAlbedo()->IsForeground());
    preloaded->Release();
    ASSERT_TRUE(Frames([&] { return resources->IsEmpty(); }));

    Material* needed = resources->GetMaterial(u"walls/brick", false);
    ASSERT_TRUE(LoadedOrFailed(needed));
    EXPECT_TRUE(needed->GetAlbedo()->IsForeground());
    needed->Release();
}

} // namespace
} // namespace Korvane::Tests
