// Scene files: loading in passes and stages, parents and helpers, load errors, trigger
// delivery by name within the frame, sky-box scenes shared and searched, cycles refused,
// render lists by pass, priority and distance.

#include "tests/toolbox/world/EntityTestWorld.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/world/Scene.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace Toolbox::Entities::Tests
{
namespace
{

using Base::Scene;

// Builds the frame a scene update reads: the world and the frame time in seconds, with the
// milliseconds cut toward zero (0.125 s gives 125).
Interfaces::FrameInfo Frame(Base::World* world, float seconds)
{
    Interfaces::FrameInfo frame;
    frame.world = world;
    frame.frameTime = seconds;
    frame.frameTimeMs = std::int32_t(seconds * 1000.0f);
    return frame;
}

// Finds an entity by name and casts it to Type, which defaults to Probe; the result is null when
// dynamic_cast finds the entity is of another type.
template <typename Type = Probe> Type* Named(Scene* scene, const char16_t* name)
{
    return dynamic_cast<Type*>(scene->FindByName(OptionalWString(name)));
}

// Turns entities into their names in list order, so that order checks compare readable strings.
std::vector<std::string> Names(const std::vector<IEntity*>& list)
{
    std::vector<std::string> names;
    for (IEntity* entity : list)
        names.push_back(NameOf(entity));
    return names;
}

class SceneTest : public SceneFolder
{
protected:
    // LoadScene only starts the load on the workers; Drain waits for those tasks so the test sees
    // the finished scene.
    Scene* Load(const char16_t* path, bool preload = false)
    {
        Scene* scene = world->LoadScene(path, preload, false);
        Drain();
        return scene;
    }
};

TEST_F(SceneTest, LoadsInPassesAndStagesWithParentsAndHelpers)
{
    // Probes read from this file add entities of their own while reading, which the twelve-name
    // list below counts.
    Probe::spawnWhileReading = true;
    Scene* scene = Load(u"./scenes/parents.xml");
    ASSERT_TRUE(scene->IsLoaded());
    // Stage 3 is the stage a fully loaded scene reports.
    EXPECT_EQ(scene->GetLoadStage(), 3);
    EXPECT_EQ(scene->GetBackgroundColour(), 0xFF102030u);

    // Element i pairs with the i-th created entity; entities added while reading follow.
    std::vector<std::string> expected{"cup", "table", "hand", "edge", "orphan", "eye"};
    // The six entities named in the file are padded with "spawned" up to twelve, one for each
    // entity added while reading.
    expected.resize(12, "spawned");
    EXPECT_EQ(Names(scene->GetEntities()), expected);

    Probe* table = Named(scene, u"table");
    // The table comes after the cup in the file, so parents are linked only once every entity
    // exists.
    EXPECT_EQ(Named(scene, u"cup")->GetParent(), table) << "a parent later in the file";
    EXPECT_FALSE(Named(scene, u"cup")->GetParentHelper().has_value());
    EXPECT_EQ(Named(scene, u"hand")->GetParent(), table);
    EXPECT_EQ(Named(scene, u"hand")->GetParentHelper(), std::optional<std::string>("grip"));
    // An empty helper name is kept apart from no helper at all, as the cup has.
    EXPECT_EQ(Named(scene, u"edge")->GetParentHelper(), std::optional<std::string>(""));
    EXPECT_EQ(Named(scene, u"orphan")->GetParent(), nullptr);

    std::vector<std::string> stages{"LoadXml", "LoadResources", "Initialise", "SceneActivated"};
    EXPECT_EQ(table->stages, stages);
    auto* spawned = dynamic_cast<Probe*>(scene->GetEntities().back());
    // An entity added while reading was never read from the file, so it starts at LoadResources.
    EXPECT_EQ(spawned->stages, std::vector<std::string>(stages.begin() + 1, stages.end()));

    auto* eye = Named<Camera>(scene, u"eye");
    // The first camera in the file becomes the viewpoint, and the scene flags the change.
    EXPECT_EQ(scene->GetCurrentViewpoint(), static_cast<Interfaces::IViewpoint*>(eye));
    EXPECT_TRUE(scene->HasViewpointChanged());

    // Entities added later catch up with the stages, and get no first frame.
    auto* late = new Camera();
    scene->AddEntity(late);
    // After the load, AddEntity runs the stages at once but stops before SceneActivated.
    EXPECT_EQ(late->stages, (std::vector<std::string>{"LoadResources", "Initialise"}));
    EXPECT_EQ(scene->GetCurrentViewpoint(), static_cast<Interfaces::IViewpoint*>(eye))
        << "the first viewpoint stays";
    Interfaces::FrameInfo frame = Frame(world.get(), 0.016f);
    // The first update gives FirstFrame to the entities present at load; the late camera gets
    // none.
    scene->Update(&frame);
    EXPECT_EQ(table->firstFrames, 1);
    EXPECT_EQ(late->firstFrames, 0);
    scene->Update(&frame);
    EXPECT_EQ(table->firstFrames, 1) << "once";
    EXPECT_EQ(table->updates, 2);
}

TEST_F(SceneTest, LoadErrorsAreWrappedAndKeepWhatWasCreated)
{
    // One load failure: the file, the expected message chain joined by '|', and how many entities
    // survive.
    struct Case
    {
        const char16_t* path;
        std::string chain;
        std::size_t entitiesLeft;
    };
    const Case cases[] = {
        {u"./scenes/missing.xml",
         "Error loading a scene.|Could not find the scene \u00AB./scenes/missing.xml\u00BB", 0},
        {u"./scenes/no_root.xml",
         "Error loading a scene.|Has no root scene: \u00AB./scenes/no_root.xml\u00BB", 0},
        {u"./scenes/unknown_type.xml",
         "Error loading a scene.|No factory found for entity type \"NoSuchType\"!", 1},
        {u"./scenes/broken.xml", "Error loading a scene.|Broken resources", 2},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(Utf8(test.path));
        // A scene built on the stack and loaded on this thread, so its exception reaches
        // ThrownChain rather than a worker task.
        Scene scene(test.path, world.get());
        EXPECT_EQ(ThrownChain([&] { scene.Load(); }), test.chain);
        EXPECT_FALSE(scene.IsLoaded());
        // What was created before the failure stays: one entity for the unknown type, two for the
        // broken resources.
        EXPECT_EQ(scene.GetEntities().size(), test.entitiesLeft);
    }
    // A scene without entities loads.
    Scene empty(u"./scenes/empty.xml", world.get());
    empty.Load();
    EXPECT_TRUE(empty.IsLoaded());
}

TEST_F(SceneTest, TriggersReachTheirTargetsByNameWithinTheFrame)
{
    Scene* scene = Load(u"./scenes/triggers.xml");
    Probe* relay = Named(scene, u"relay");
    Probe* late = Named(scene, u"late");
    // The entity without a name is the last one in the file.
    auto* unnamed = dynamic_cast<Probe*>(scene->GetEntities().back());

    // Frames of 0.125 s make the 0.5 s trigger fall due on the fourth update (0.125, 0.25, 0.375,
    // 0.5).
    Interfaces::FrameInfo frame = Frame(world.get(), 0.125f);
    scene->Update(&frame);
    // FirstFrame -> Ping (relay) -> Pong -> Hide (late): two links in the first frame.
    ASSERT_EQ(relay->received.size(), 1u);
    EXPECT_EQ(relay->received[0].source, "starter");
    EXPECT_TRUE(late->IsHidden());
    EXPECT_EQ(unnamed->notes, 1) << "a trigger without id reaches the entity without name";
    EXPECT_EQ(late->notes, 0);
    // One trigger stays queued: the delayed one to the late probe.
    EXPECT_EQ(scene->GetQueuedTriggerCount(), 1u)
        << "the unknown target was dropped, the delayed one waits";

    // Updates two and three bring the total to 0.375 s, still short of the delay.
    for (int step = 0; step < 2; ++step)
        scene->Update(&frame);
    EXPECT_EQ(late->notes, 0) << "0.375 s of 0.5 s";
    // The fourth update reaches 0.5 s, and the delayed trigger is delivered with its values.
    scene->Update(&frame);
    EXPECT_EQ(late->notes, 1);
    ASSERT_EQ(late->received.size(), 2u);
    EXPECT_EQ(late->received[1].values, "Hide=0;Extra=1;");
    EXPECT_EQ(scene->GetQueuedTriggerCount(), 0u);
}

TEST_F(SceneTest, ZeroDelayChainsRunTwentyLinksPerFrame)
{
    // c0 pings c1 on its first frame; each ci answers a ping by pinging c(i+1).
    std::string entities;
    // Builds c0 to c25, 26 probes; c25 pings c26, which does not exist, so the chain ends there.
    for (int index = 0; index <= 25; ++index)
    {
        std::string next = "c" + std::to_string(index + 1);
        std::string list = index == 0 ? "FirstFrame" : "Pong";
        entities += "<Entity type=\"TestProbe\" id=\"c" + std::to_string(index) +
                    "\"><TriggersOut><TriggerOut name=\"" + list +
                    "\"><Trigger trigger=\"Ping\" id=\"" + next +
                    "\"/></TriggerOut></TriggersOut></Entity>";
    }
    WriteScene("scenes/chain.xml", "<Scene><Entities>" + entities + "</Entities></Scene>");
    Scene* scene = Load(u"./scenes/chain.xml");
    Interfaces::FrameInfo frame = Frame(world.get(), 0.016f);

    // Counts the pings received across the whole scene; the cast assumes every entity is a probe,
    // as every entity in this file is.
    auto pinged = [&]
    {
        int count = 0;
        for (IEntity* entity : scene->GetEntities())
            count += int(dynamic_cast<Probe*>(entity)->received.size());
        return count;
    };
    // The first frame carries 20 links, c0 to c1 through c19 to c20; c20's ping to c21 waits for
    // the next frame.
    scene->Update(&frame);
    EXPECT_EQ(pinged(), 20);
    EXPECT_EQ(Named(scene, u"c20")->received.size(), 1u);
    EXPECT_EQ(Named(scene, u"c21")->received.size(), 0u);
    scene->Update(&frame);
    // The second frame delivers c21 to c25, five more, which makes 25; the ping to the missing c26
    // is dropped.
    EXPECT_EQ(pinged(), 25) << "the rest of the chain on the next frame";
}

TEST_F(SceneTest, SkyBoxSceneIsSharedSearchedAfterOwnEntitiesAndReachedFirst)
{
    // Both loads are started before the drain, so the two scenes ask for the same sky box while it
    // loads.
    Scene* room = world->LoadScene(u"./scenes/room.xml", false, false);
    Scene* hall = world->LoadScene(u"./scenes/hall.xml", false, false);
    Drain();
    ASSERT_TRUE(room->IsChainLoaded());
    ASSERT_TRUE(hall->IsChainLoaded());
    Scene* sky = room->GetSkyBoxScene();
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(hall->GetSkyBoxScene(), sky);
    // The sky box holds one reference for each scene that names it.
    EXPECT_EQ(sky->GetRefCount(), 2);
    EXPECT_EQ(Utf8(room->GetSkyBoxRef()), "night");
    EXPECT_EQ(room->GetBackgroundColour(), 0xFF0000AAu) << "the sky box's colour";
    EXPECT_TRUE(sky->IsActive());

    Probe* ownShared = Named(room, u"shared");
    Probe* skyShared = Named(sky, u"shared");
    EXPECT_NE(ownShared, skyShared);
    // "moon" exists only in the sky box, but a search through the room finds it.
    EXPECT_EQ(Named(room, u"moon"), Named(sky, u"moon")) << "found in the sky box";
    std::vector<IEntity*> all;
    room->FindAllByName(all, OptionalWString(u"shared"));
    // FindByName returns the room's own "shared" first, while FindAllByName lists the sky box's
    // entities first.
    EXPECT_EQ(all, (std::vector<IEntity*>{skyShared, ownShared}));

    Interfaces::FrameInfo frame = Frame(world.get(), 0.016f);
    room->Update(&frame);
    // In an update the sky box's entities handle the frame before the room's own.
    EXPECT_EQ(Probe::handlers(), (std::vector<const IEntity*>{skyShared, ownShared}));
    EXPECT_EQ(skyShared->updates, 1) << "the sky box is updated with its scene";

    world->ReleaseScene(room);
    Drain();
    std::vector<Scene*> left = world->GetScenes();
    // Both lists are sorted, so only the set of scenes is compared and not the order GetScenes
    // returns.
    std::sort(left.begin(), left.end());
    std::vector<Scene*> expected{hall, sky};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << "the sky box stays for the other scene";
    EXPECT_EQ(sky->GetRefCount(), 1);
    world->ReleaseScene(hall);
    Drain();
    EXPECT_TRUE(world->GetScenes().empty()) << "the last scene took the sky box with it";
}

TEST_F(SceneTest, ASkyBoxStillLoadingTakesNoPartInFramesOrSearches)
{
    // With the workers paused, the room loads on this thread through Acquire and Load, while its
    // sky box's load task waits in the queue.
    Tasks().PauseWorkers(true); // the sky box's load task waits
    Scene room(u"./scenes/room.xml", world.get());
    room.Acquire(false);
    room.Load();
    ASSERT_TRUE(room.IsLoaded());
    Scene* sky = room.GetSkyBoxScene();
    ASSERT_NE(sky, nullptr);
    EXPECT_FALSE(room.IsChainLoaded());
    // A sky box still loading is left out of searches, so "moon" is not found yet.
    EXPECT_EQ(room.FindByName(OptionalWString(u"moon")), nullptr);
    Interfaces::FrameInfo frame = Frame(world.get(), 0.016f);
    room.Update(&frame);
    EXPECT_EQ(Probe::handlers().size(), 1u) << "only the room's own entity got the note";

    // Once the workers run again and drain, the chain is loaded and the search reaches the sky
    // box.
    Tasks().PauseWorkers(false);
    Drain();
    EXPECT_TRUE(room.IsChainLoaded());
    EXPECT_NE(room.FindByName(OptionalWString(u"moon")), nullptr);
    // Unloading the room also releases its sky box, leaving the world with no scenes.
    room.Unload();
    Drain();
    EXPECT_TRUE(world->GetScenes().empty());
}

TEST_F(SceneTest, SkyBoxCyclesAreRefused)
{
    world->LoadScene(u"./scenes/cycle_self.xml", false, false);
    // DrainError gives the chain of the task that failed, with the task's own message in front of
    // the scene's.
    EXPECT_EQ(DrainError(), "Fatal exception during task.|Error loading a scene.|The sky box "
                            "\u00AB./scenes/cycle_self.xml\u00BB of the scene "
                            "\u00AB./scenes/cycle_self.xml\u00BB leads back to the scene.");
}

TEST_F(SceneTest, LongerSkyBoxCyclesAreRefused)
{
    world->LoadScene(u"./scenes/cycle_a.xml", false, false);
    // Which of the two scenes finds the cycle depends on the order in which their load tasks run.
    std::string chain = DrainError();
    // Whichever scene closes the cycle refuses it.
    EXPECT_TRUE(chain == "Fatal exception during task.|Error loading a scene.|The sky box "
                         "\u00AB./scenes/cycle_a.xml\u00BB of the scene "
                         "\u00AB./scenes/cycle_b.xml\u00BB leads back to the scene." ||
                chain == "Fatal exception during task.|Error loading a scene.|The sky box "
                         "\u00AB./scenes/cycle_b.xml\u00BB of the scene "
                         "\u00AB./scenes/cycle_a.xml\u00BB leads back to the scene.")
        << chain;
}

TEST_F(SceneTest, RenderListsByPassPriorityAndDistance)
{
    // This file is never loaded; the entities are added by hand, and only the render lists are
    // tested.
    Scene scene(u"./scenes/none.xml", world.get());
    // Adds a probe with a name and lets the setup choose its pass before it joins the scene.
    auto add = [&](const char16_t* name, auto setup)
    {
        auto* entity = new Drawn();
        entity->SetName(name);
        setup(*entity);
        scene.AddEntity(entity);
        return entity;
    };
    // Factories for the setups: post or background with a priority, or transparent at a point on
    // the x axis.
    auto post = [](std::int32_t priority)
    { return [=](Drawn& entity) { entity.UsePost(priority); }; };
    auto background = [](std::int32_t priority)
    { return [=](Drawn& entity) { entity.UseBackground(priority); }; };
    auto transparentAt = [](float x)
    {
        return [=](Drawn& entity)
        {
            entity.UseTransparent();
            entity.SetPosition({x, 0, 0});
        };
    };
    auto opaque = [](Drawn&) {};
    add(u"p5a", post(5));
    add(u"o1", opaque);
    add(u"p1", post(1));
    add(u"t1", transparentAt(11));
    add(u"b2", background(2));
    add(u"p5b", post(5));
    add(u"t5a", transparentAt(15));
    add(u"hidden", opaque)->SetHidden(true);
    add(u"b-1", background(-1));
    // With the camera at x 10, the transparent probes lie 1 (t1), 5 (t5a), 3 (t3) and 5 (t5b)
    // away.
    add(u"t3", transparentAt(7)); // 3 from the camera, on the other side
    add(u"p3", post(3));
    add(u"t5b", transparentAt(5));
    add(u"o2", opaque);
    auto* plain = new Probe();
    // A plain probe that is not Drawn, so it appears in none of the lists.
    scene.AddEntity(plain);

    Camera camera;
    camera.SetPosition({10, 0, 0});
    Interfaces::FrameInfo frame = Frame(world.get(), 0.016f);
    frame.viewpoint = &camera;
    scene.BuildRenderLists(&frame);
    // Post and background run by rising priority; the two post probes at 5 come p5b before p5a.
    EXPECT_EQ(Names(scene.GetPostList()), (std::vector<std::string>{"p1", "p3", "p5b", "p5a"}));
    EXPECT_EQ(Names(scene.GetBackgroundList()), (std::vector<std::string>{"b-1", "b2"}));
    // Transparent probes run far to near: t5b and t5a at 5, then t3 at 3 and t1 at 1.
    EXPECT_EQ(Names(scene.GetTransparentList()),
              (std::vector<std::string>{"t5b", "t5a", "t3", "t1"}));
    // Opaque probes keep scene order, and the hidden one is left out.
    EXPECT_EQ(Names(scene.GetOpaqueList()), (std::vector<std::string>{"o1", "o2"}));

    Probe::ResetLogs();
    Base::RenderContext context;
    // RenderMain draws background, opaque and transparent in that order; RenderPost then draws the
    // post list.
    scene.RenderMain(&context);
    scene.RenderPost(&context);
    std::vector<std::string> drawn;
    // Each log entry puts the probe's name after its first ':', and only the name is kept.
    for (const std::string& entry : Probe::log())
        drawn.push_back(entry.substr(entry.find(':') + 1));
    EXPECT_EQ(drawn, (std::vector<std::string>{"b-1", "b2", "o1", "o2", "t5b", "t5a", "t3", "t1",
                                               "p1", "p3", "p5b", "p5a"}));
    EXPECT_EQ(context.GetEntityDepth(), 1u) << "every BeginRender popped by its EndRender";
}

// An opaque probe that knows the box it draws in: a cube of half size `half` around its
// position.
class Boxed : public Drawn
{
public:
    // A cube of half size half, so its side is twice half.
    explicit Boxed(float half) : half(half) {}
    // The box is given around the entity's own position; returning true says the probe has one.
    bool GetOpaqueDrawBox(Base::Vector3& minimum, Base::Vector3& maximum) override
    {
        minimum = {-half, -half, -half};
        maximum = {half, half, half};
        return true;
    }

private:
    float half;
};

TEST_F(SceneTest, OpaqueModelsGoNearToFarWithinTheirRuns)
{
    Scene scene(u"./scenes/none.xml", world.get());
    auto add = [&](IEntity* entity, const char16_t* name, float x)
    {
        entity->SetName(name);
        entity->SetPosition({x, 0, 0});
        scene.AddEntity(entity);
    };
    // A room around the camera is farther than what stands in it (its farthest corner
    // counts); entities without a box keep their places and split the runs; equal
    // distances keep the scene order.
    add(new Boxed(5), u"room", 0);
    add(new Boxed(0.5f), u"cup", 2);
    // A probe without a box ends one run and starts the next one.
    add(new Drawn(), u"plain", 1);
    add(new Boxed(0.5f), u"far", 20);
    // Chair at 6 and twin at -6 are equally far (about 6.54), so scene order puts chair first;
    // far, at about 20.5, goes last in its run.
    add(new Boxed(0.5f), u"chair", 6);
    add(new Boxed(0.5f), u"twin", -6);
    add(new Drawn(), u"glare", 1);
    add(new Boxed(1), u"last", 3);

    Camera camera;
    Interfaces::FrameInfo frame = Frame(world.get(), 0.016f);
    frame.viewpoint = &camera;
    scene.BuildRenderLists(&frame);
    // The runs are {cup, room}, plain, {chair, twin, far}, glare and {last}, each sorted near to
    // far.
    EXPECT_EQ(Names(scene.GetOpaqueList()),
              (std::vector<std::string>{"cup", "room", "plain", "chair", "twin", "far", "glare", "last"}));

    // The order follows the camera.
    camera.SetPosition({21, 0, 0});
    scene.BuildRenderLists(&frame);
    EXPECT_EQ(Names(scene.GetOpaqueList()),
              (std::vector<std::string>{"cup", "room", "plain", "far", "chair", "twin", "glare", "last"}));
}

} // namespace
} // namespace Toolbox::Entities::Tests
