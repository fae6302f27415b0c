// The event entity's timed lists: first trigger on the frame after "Fire", later ones
// when their scaled time has passed, overlapping runs, negative times, unknown names.

#include "tests/toolbox/common/CommonSceneSupport.h"

#include "toolbox/entities/common/Event.h"

namespace Toolbox::Entities::Tests
{
namespace
{

// Fixture holding the shared intro scene and a per-frame log of what the probes received.
class EventTest : public CommonScene
{
protected:
    Base::Scene* LoadIntro()
    {
        // Three lists: Intro with times 0, 1.5 and 3, one with no name, and Never with a negative
        // time. Two probes receive the triggers.
        return LoadEntities("intro", R"(
            <Entity type="Event" id="events"><Event>
                <Triggers name="Intro">
                    <Trigger trigger="Note" id="target" time="0"/>
                    <Trigger trigger="Ping" id="target" time="1.5" values="Hide: 0"/>
                    <Trigger trigger="Note" id="other" time="3"/>
                </Triggers>
                <Triggers><Trigger trigger="Note" id="target"/></Triggers>
                <Triggers name="Never"><Trigger trigger="Note" id="target" time="-1"/></Triggers>
            </Event></Entity>
            <Entity type="TestProbe" id="target"/>
            <Entity type="TestProbe" id="other"/>)");
    }

    // The events the probes received during one frame, as "name:event".
    std::vector<std::string> Frame(Base::Scene* scene, float seconds)
    {
        // The log is cleared first so that only this frame's events are returned.
        Probe::ResetLogs();
        RunFrame(scene, seconds);
        return Probe::log();
    }
};

using Log = std::vector<std::string>;

TEST_F(EventTest, FireSendsEachTriggerOnTheFrameItsTimeHasPassed)
{
    Base::Scene* scene = LoadIntro();
    auto* events = Named<Common::Event>(scene, u"events");
    // The nameless list is dropped, so index 0 is Intro and index 1 is Never.
    ASSERT_EQ(events->GetLists().size(), 2u) << "a list without a name is skipped";
    EXPECT_EQ(events->GetLists()[0]->GetTriggers()[1].values, OptionalWString(u"Hide: 0"));
    EXPECT_EQ(events->GetLists()[0]->GetTriggers()[1].eventName, "Ping");
    // A frame before Fire so that the scene is already running.
    RunFrame(scene, 0.5f);

    scene->QueueTriggerNow(nullptr, u"events", "Fire", u"Name: Intro");
    EXPECT_EQ(Frame(scene, 0.5f), Log{}) << "started at the end of this frame";
    EXPECT_EQ(Frame(scene, 0.5f), Log{"target:Note"}) << "time 0: the next frame";
    EXPECT_EQ(Frame(scene, 0.5f), Log{});
    EXPECT_EQ(Frame(scene, 0.5f), Log{}) << "1.5 s not yet passed: [1, 1.5)";
    EXPECT_EQ(Frame(scene, 0.5f), Log{"target:Ping"});
    ASSERT_EQ(Probe::handlers().size(), 1u);
    EXPECT_EQ(dynamic_cast<const Probe*>(Probe::handlers()[0])->received.back().source, "events")
        << "the event entity is the source";
    // One-second frames from 2 s on: [2, 3) does not reach time 3, so nothing is sent.
    EXPECT_EQ(Frame(scene, 1.0f), Log{}) << "[2, 3)";
    EXPECT_TRUE(events->GetLists()[0]->IsRunning());
    EXPECT_EQ(Frame(scene, 1.0f), Log{"other:Note"});
    EXPECT_TRUE(events->GetLists()[0]->IsRunning()) << "ends on the update after its last trigger";
    EXPECT_EQ(Frame(scene, 1.0f), Log{});
    // The run ended on the update that followed its last trigger.
    EXPECT_FALSE(events->GetLists()[0]->IsRunning());
}

TEST_F(EventTest, RunsOfOneListOverlap)
{
    Base::Scene* scene = LoadIntro();
    RunFrame(scene, 0.5f);
    scene->QueueTriggerNow(nullptr, u"events", "Fire", u"Name: Intro");
    // Two Fire events in one frame start two runs of the same list.
    scene->QueueTriggerNow(nullptr, u"events", "Fire", u"Name: Intro");
    // A zero-length frame delivers both Fire events without moving run time.
    RunFrame(scene, 0.0f);
    EXPECT_EQ(Named<Common::Event>(scene, u"events")->GetLists()[0]->GetRuns().size(), 2u);
    // Both runs cover [0, 1) and send their time-0 trigger.
    EXPECT_EQ(Frame(scene, 1.0f), (Log{"target:Note", "target:Note"}));
    scene->QueueTriggerNow(nullptr, u"events", "Fire", u"Name: Intro");
    EXPECT_EQ(Frame(scene, 1.0f), (Log{"target:Ping", "target:Ping"})) << "[1, 2) twice; the third run starts";
    EXPECT_EQ(Frame(scene, 1.0f), Log{"target:Note"}) << "[2, 3) holds nothing; the third run's first";
    // The first two runs reach [3, 4) and each sends other:Note; the third is at [1, 2) and sends
    // Ping.
    EXPECT_EQ(Frame(scene, 1.0f), (Log{"other:Note", "other:Note", "target:Ping"}));
}

TEST_F(EventTest, NegativeTimesAndUnknownNamesDoNothing)
{
    Base::Scene* scene = LoadIntro();
    auto* events = Named<Common::Event>(scene, u"events");
    RunFrame(scene, 0.5f);
    // Never exists, Outro does not, and the third Fire has no Name key.
    scene->QueueTriggerNow(nullptr, u"events", "Fire", u"Name: Never");
    scene->QueueTriggerNow(nullptr, u"events", "Fire", u"Name: Outro");
    scene->QueueTriggerNow(nullptr, u"events", "Fire", u"Other: Intro");
    RunFrame(scene, 0.5f);
    // Only Never was started; the unknown name and the missing key started nothing.
    EXPECT_TRUE(events->GetLists()[1]->IsRunning());
    EXPECT_FALSE(events->GetLists()[0]->IsRunning());
    EXPECT_EQ(Frame(scene, 0.5f), Log{});
    EXPECT_FALSE(events->GetLists()[1]->IsRunning()) << "a negative time keeps no run alive";
    EXPECT_EQ(events->GetScheduledUpdateDelay(), 0) << "one more look, then idle";
    RunFrame(scene, 0.5f);
    // After that extra look the entity asks for no more updates.
    EXPECT_EQ(events->GetScheduledUpdateDelay(), Base::IEntity::NoScheduledUpdate);
}

} // namespace
} // namespace Toolbox::Entities::Tests
