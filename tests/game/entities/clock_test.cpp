// The clock's time keeping in scenes: a smooth clock, a ticking one that moves and
// ticks once a second, "SetTime" moving in whole steps while the hands swing after,
// hands and clocks without a speed standing still, steps of 0 or less and tiny steps
// ending at once, and a tick entity that is not there.

#include "game/entities/Clock.h"
#include "tests/game/entities/GameSceneSupport.h"

#include <cmath>
#include <vector>

namespace Corvel::Worlds::Tests
{
namespace
{

using Toolbox::Entities::Tests::Probe;

// Loads clocks through the game scene, whose set-up links the game's entity types.
class ClockTest : public GameScene
{
};

TEST_F(ClockTest, StepZeroMovesSmoothlyAndStepOneJumpsOnceASecondWithATick)
{
    // The probe named tick receives what the ticking clock sends; its soundName "tick" shows up as
    // the values checked below.
    auto* scene = LoadEntities("clocks", R"(
        <Entity type="TestProbe" id="tick"/>
        <Entity type="Clock" id="smooth"><Clock time="10" speed="1" step="0"><Hand model="hand.nfobj" speed="60"/></Clock></Entity>
        <Entity type="Clock" id="ticking"><Clock speed="1" step="1" soundEntity="tick" soundName="tick"><Hand model="hand.nfobj" speed="60"/></Clock></Entity>)");
    auto* smooth = Named<Clock>(scene, u"smooth");
    auto* ticking = Named<Clock>(scene, u"ticking");
    auto* tick = Named<Probe>(scene, u"tick");
    ASSERT_TRUE(smooth && ticking && tick);
    EXPECT_FLOAT_EQ(smooth->GetDisplayedTime(), 10.0f)
        << "taken by the scene: the time moved to its start";
    // With a hand speed of 60 the angle is time / 60, so 10 s gives 10 / 60 of a turn.
    EXPECT_FLOAT_EQ(smooth->GetHands()[0].angle, 10.0f / 60.0f)
        << "the hands start where the time is";

    std::vector<float> shown;
    float previousAngle = smooth->GetHands()[0].angle;
    float previousSmooth = smooth->GetDisplayedTime();
    // 35 frames of 0.1 s run 3.5 s: the smooth clock and its hand must rise every frame, ending at
    // 10 + 3.5 = 13.5.
    for (int frame = 0; frame < 35; ++frame)
    {
        RunFrame(scene, 0.1f);
        EXPECT_GT(smooth->GetDisplayedTime(), previousSmooth) << "frame " << frame;
        EXPECT_GT(smooth->GetHands()[0].angle, previousAngle) << "frame " << frame;
        previousSmooth = smooth->GetDisplayedTime();
        previousAngle = smooth->GetHands()[0].angle;
        // Records the ticking clock's time only when it changes, so shown holds each distinct
        // value in order.
        if (shown.empty() || shown.back() != ticking->GetDisplayedTime())
            shown.push_back(ticking->GetDisplayedTime());
    }
    EXPECT_NEAR(smooth->GetDisplayedTime(), 13.5f, 1e-3f);
    EXPECT_EQ(shown, (std::vector<float>{0, 1, 2, 3})) << "whole seconds, one at a time";
    // Going from 0 to 3 the clock jumps three times, so three Play events are expected.
    ASSERT_EQ(tick->received.size(), 3u) << "one tick per jump";
    for (const Probe::Received& received : tick->received)
    {
        EXPECT_EQ(received.event, "Play");
        EXPECT_EQ(received.source, "ticking");
        EXPECT_EQ(received.values, "ID=tick;");
    }
}

TEST_F(ClockTest, SetTimeMovesInWholeStepsAtTheNextUpdateAndTheHandsSwingAfter)
{
    auto* scene = LoadEntities("settime", R"(
        <Entity type="TestProbe" id="tick"/>
        <Entity type="Clock" id="clock"><Clock time="0" speed="1" step="1" soundEntity="tick"><Hand model="minute.nfobj" speed="3600"/></Clock></Entity>)");
    auto* clock = Named<Clock>(scene, u"clock");
    auto* tick = Named<Probe>(scene, u"tick");
    // The trigger is only queued here; the frame of 0 s delivers it without moving the time.
    scene->QueueTriggerNow(nullptr, u"clock", "SetTime", u"Time: 1800");
    RunFrame(scene, 0.0f); // delivered; a frame without time moves nothing
    EXPECT_FLOAT_EQ(clock->GetDisplayedTime(), 0.0f);
    EXPECT_FLOAT_EQ(clock->GetPendingTime(), 1800.0f);

    // One frame of 0.1 s moves the whole 1800 s in steps of 1 at once, leaving 0.1 s pending, less
    // than a step.
    RunFrame(scene, 0.1f);
    EXPECT_FLOAT_EQ(clock->GetDisplayedTime(), 1800.0f);
    EXPECT_NEAR(clock->GetPendingTime(), 0.1f, 1e-3f);
    // With speed 3600, half past is 1800 / 3600 = 0.5 of a turn; after one frame the hand is
    // expected between 0 and 0.25.
    float angle = clock->GetHands()[0].angle;
    RunFrame(scene, 0.0f); // the tick queued in that update is delivered
    ASSERT_EQ(tick->received.size(), 1u) << "one tick for the whole jump";
    EXPECT_EQ(tick->received[0].values, "") << "no sound name: no values";
    EXPECT_GT(angle, 0.0f);
    EXPECT_LT(angle, 0.25f) << "the hand swings towards half past, it does not jump";

    // Five more seconds: 1800 + 0.1 + 5 is about 1805.1, checked within a second.
    for (int frame = 0; frame < 50; ++frame)
        RunFrame(scene, 0.1f);
    EXPECT_NEAR(clock->GetDisplayedTime(), 1805.0f, 1.0f);
    EXPECT_NEAR(clock->GetHands()[0].angle, clock->GetDisplayedTime() / 3600.0f, 1.0f / 3600.0f)
        << "settled on the time shown, within the last second's step";
}

TEST_F(ClockTest, WithoutASpeedTheClockAndItsHandStandStill)
{
    auto* scene = LoadEntities("still", R"(
        <Entity type="Clock" id="stopped"><Clock time="30" step="1"><Hand model="hand.nfobj" speed="60"/></Clock></Entity>
        <Entity type="Clock" id="loose"><Clock time="30" speed="1" step="0"><Hand model="hand.nfobj"/><Hand speed="60"/></Clock></Entity>)");
    // stopped has no speed; loose is set to 90 and has one hand with a model but no speed and one
    // with a speed but no model.
    auto* stopped = Named<Clock>(scene, u"stopped");
    auto* loose = Named<Clock>(scene, u"loose");
    ASSERT_EQ(loose->GetHands().size(), 1u) << "a hand without a model is skipped";
    scene->QueueTriggerNow(nullptr, u"loose", "SetTime", u"Time: 90");
    for (int frame = 0; frame < 20; ++frame)
        RunFrame(scene, 0.1f);
    // Taken by the scene, it moved while more than a step was pending, and then no more.
    EXPECT_FLOAT_EQ(stopped->GetDisplayedTime(), 29.0f);
    EXPECT_FLOAT_EQ(stopped->GetPendingTime(), 1.0f);
    EXPECT_FLOAT_EQ(stopped->GetHands()[0].angle, 29.0f / 60.0f);
    // 20 frames of 0.1 s add 2 s to the 90 it was set to.
    EXPECT_NEAR(loose->GetDisplayedTime(), 92.0f, 1e-3f) << "its time runs";
    EXPECT_EQ(loose->GetHands()[0].angle, 0.0f) << "a hand with no turn length stands still";
    EXPECT_EQ(loose->GetHands()[0].velocity, 0.0f);
}

TEST_F(ClockTest, StepsOfZeroOrLessRunSmoothlyAndTinyStepsEndAtOnce)
{
    auto* scene = LoadEntities("steps", R"(
        <Entity type="Clock" id="negative"><Clock time="5" speed="2" step="-1"/></Entity>
        <Entity type="Clock" id="tiny"><Clock time="1000" speed="1" step="0.000001"/></Entity>)");
    auto* negative = Named<Clock>(scene, u"negative");
    auto* tiny = Named<Clock>(scene, u"tiny");
    // A step of -1 runs smoothly like a step of 0, from the time 5 it was given.
    EXPECT_FLOAT_EQ(negative->GetDisplayedTime(), 5.0f);
    EXPECT_NEAR(tiny->GetDisplayedTime(), 1000.0f, 1e-3f)
        << "a thousand million steps moved at once";
    // After the jump less than a thousandth of a second is left pending.
    EXPECT_LE(tiny->GetPendingTime(), 0.001f);
    RunFrame(scene, 0.25f);
    // 0.25 s at speed 2 adds 0.5 to 5, leaving nothing pending.
    EXPECT_FLOAT_EQ(negative->GetDisplayedTime(), 5.5f);
    EXPECT_FLOAT_EQ(negative->GetPendingTime(), 0.0f);
    // After 0.25 s at speed 1 the tiny-step clock shows 1000.25.
    EXPECT_NEAR(tiny->GetDisplayedTime(), 1000.25f, 1e-3f);
}

TEST_F(ClockTest, ATickEntityThatIsNotThereIsReportedOnceAndNothingIsSent)
{
    // Assigned inside the lambda so loading runs while standard error is captured; the frames
    // below use it afterwards.
    Toolbox::Entities::Base::Scene* scene = nullptr;
    int reports = ReportsDuring("\u00ABnowhere\u00BB",
                                [&]
                                {
                                    scene = LoadEntities("silent", R"(
            <Entity type="Clock" id="clock"><Clock speed="1" step="1" soundEntity="nowhere"/></Entity>)");
                                });
    // The missing entity «nowhere» is reported once, during loading.
    EXPECT_EQ(reports, 1);
    for (int frame = 0; frame < 25; ++frame)
        RunFrame(scene, 0.1f);
    // 25 frames of 0.1 s run 2.5 s; with step 1 only two whole steps are shown, 2.0, even with
    // nothing to send ticks to.
    EXPECT_FLOAT_EQ(Named<Clock>(scene, u"clock")->GetDisplayedTime(), 2.0f);
    // The clock also counts as a StaticModel.
    EXPECT_TRUE(Named<Clock>(scene, u"clock")->IsType(u"StaticModel"));
}

} // namespace
} // namespace Corvel::Worlds::Tests
