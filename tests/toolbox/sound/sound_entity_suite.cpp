// The "Sound", "SequencedSound" and "SoundGroups" entities: their XML, their groups and
// masters, fades on scaled time, positions in listener space, events and sequences.

#include "SoundEntityTestSupport.h"
#include "core/collections/KeyValues.h"
#include "platform/audio/Source.h"
#include "toolbox/entities/common/SoundEntity.h"
#include "toolbox/entities/common/SoundEntitySequenced.h"
#include "toolbox/entities/common/SoundGroups.h"

#include <cmath>
#include <functional>
#include <set>

namespace Korvane::Tests
{
namespace
{

using Toolbox::Entities::Base::OptionalWString;
using Toolbox::Entities::Common::SoundEntity;
using Toolbox::Entities::Common::SoundEntitySequenced;
using Toolbox::Entities::Common::SoundGroups;
namespace Base = Toolbox::Entities::Base;

// Wraps the given child elements in an entity of type "Sound" with the given id, so each
// single-sound case builds its XML the same way.
std::string SoundXml(const std::string& inside, const std::string& id = "sound")
{
    return "<Entity type=\"Sound\" id=\"" + id + "\"><Sound>" + inside + "</Sound></Entity>";
}

TEST_F(SoundEntityTest, FilesWithoutIdsAreNumberedInHexadecimalAndTheFirstIsCued)
{
    WriteTone("data/a.wav", 0.2);
    std::string files;
    // Eleven nameless files and one named one; the numbering starts at 1, so the tenth file gets
    // 10, written "A", and the eleventh gets 11, written "B".
    for (int index = 0; index < 11; ++index)
        files += "<File path=\"./data/a.wav\"/>";
    auto* sound = Load<SoundEntity>(SoundXml(files + "<File path=\"./data/a.wav\" id=\"named\"/>"));
    const auto& subSounds = sound->GetSubSounds();
    ASSERT_EQ(subSounds.size(), 12u);
    EXPECT_EQ(subSounds[0]->id, u"Unnamed__1");
    EXPECT_EQ(subSounds[2]->id, u"Unnamed__3");
    EXPECT_EQ(subSounds[9]->id, u"Unnamed__A");
    EXPECT_EQ(subSounds[10]->id, u"Unnamed__B");
    EXPECT_EQ(subSounds[11]->id, u"named");
    EXPECT_EQ(sound->GetCurrentId(), u"Unnamed__1");
    EXPECT_EQ(sound->GetMainPlayer()->GetCurrentSound(), subSounds[0]->buffer);
    // All twelve File elements share one path and so share one buffer; the named last one is no
    // exception.
    EXPECT_EQ(subSounds[0]->buffer, subSounds[11]->buffer) << "one path, one buffer";
    EXPECT_TRUE(sound->IsType(u"Sound"));
    EXPECT_FALSE(sound->IsType(u"SequencedSound"));
}

// One row of the Play element table: its attributes as written, then the loop count, gain,
// reference distance and locational flag they must produce.
struct PlayElementCase
{
    const char* attributes;
    std::int32_t autoplay;
    float gain;
    float referenceDistance;
    bool locational;
};

TEST_F(SoundEntityTest, ThePlayElementStartsTheSoundAndSetsItsValues)
{
    WriteTone("data/a.wav", 0.5);
    // "infinite", "inf" and "true" all mean an endless loop (-1); an empty gain reads as 0 rather
    // than the default 1; only "yes" turns locational on.
    const PlayElementCase cases[] = {
        {"loop=\"infinite\"", -1, 1, 1, false},
        {"loop=\"inf\" gain=\"0.5\"", -1, 0.5f, 1, false},
        {"loop=\"true\"", -1, 1, 1, false},
        {"loop=\"2\" refDistance=\"3.5\" locational=\"yes\"", 2, 1, 3.5f, true},
        {"loop=\"0\" locational=\"no\"", 0, 1, 1, false},
        {"gain=\"\"", 0, 0, 1, false},
    };
    for (const PlayElementCase& test : cases)
    {
        SCOPED_TRACE(test.attributes);
        auto* sound = Load<SoundEntity>(
            SoundXml(std::string("<File path=\"./data/a.wav\"/><Play ") + test.attributes + "/>"));
        EXPECT_EQ(sound->GetAutoplayCount(), test.autoplay);
        EXPECT_FLOAT_EQ(sound->GetGain(), test.gain);
        EXPECT_FLOAT_EQ(sound->GetReferenceDistance(), test.referenceDistance);
        EXPECT_EQ(sound->IsLocational(), test.locational);
        // A locational sound gets rolloff 1 so distance weakens it; any other gets 0, so it plays
        // at one level wherever it is.
        EXPECT_FLOAT_EQ(sound->GetMainPlayer()->GetRolloff(), test.locational ? 1.0f : 0.0f);
        // Without a "Group" element the group keeps gain and pitch 1.
        EXPECT_FLOAT_EQ(sound->GetGroup()->GetOwnGain(), 1.0f);

        Run(0.02f, 0.02f);
        Base::SoundPlayer* player = sound->GetMainPlayer();
        EXPECT_EQ(player->IsPlaying(), test.autoplay != 0);
        // Starting the sound uses up one play, so a loop of 2 leaves 1; an endless loop stays at
        // -1 and a loop of 0 never starts.
        EXPECT_EQ(player->GetPlaysLeft(), test.autoplay == 0    ? 0
                                          : test.autoplay == -1 ? -1
                                                                : test.autoplay - 1);
        EXPECT_EQ(player->HasSource(), test.autoplay != 0);
        // The entity, the entity list and the scene are all dropped, so the next case loads into a
        // fresh scene.
        sound->UnloadResources(&loading);
        entities.clear();
        scene.reset();
    }
}

// A group with "[main]" and "[world]" and own gain 0.5 gives 0.5 × master volume × time
// scale, and pitch × time scale; "[fadeout]" follows the frame's visibility.
TEST_F(SoundEntityTest, SpecialMastersMultiplyTheGroupsOwnValues)
{
    // Fixes the master volume at 0.8 so the "[main]" factor is a known number in the expected
    // gains.
    struct ProfileGroup : SoundGroups::Group
    {
        float GetMasterGain() const override { return 0.8f; }
    };
    struct Case
    {
        const char16_t* masters;
        float gain;
        float pitch;
    };
    // First row: 0.5 own gain × 0.8 master × 0.25 time scale = 0.1, pitch 0.25. The second row
    // shows that spaces, a byte order mark and empty entries between semicolons are skipped.
    // "[fadeout]" gives 0.5 × 0.6 visibility = 0.3. An empty list or an unknown name leaves the
    // own values.
    const Case cases[] = {
        {u"[main];[world]", 0.5f * 0.8f * 0.25f, 0.25f},
        {u" \uFEFF[main] ; ; [world]", 0.5f * 0.8f * 0.25f, 0.25f},
        {u"[fadeout]", 0.5f * 0.6f, 1.0f},
        {u"", 0.5f, 1.0f},
        {u"[unknown]", 0.5f, 1.0f},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(Strings::ToUtf8(test.masters));
        ProfileGroup group;
        group.SetGain(0.5f);
        group.SetMasters(nullptr, test.masters);
        FrameInfo frame;
        frame.timeScale = 0.25f;
        frame.visibility = 0.6f;
        group.Compute(&frame, nullptr);
        EXPECT_FLOAT_EQ(group.GetGain(), test.gain);
        EXPECT_FLOAT_EQ(group.GetPitch(), test.pitch);
        // None of the masters changes the priority, so it stays 1 in every row.
        EXPECT_FLOAT_EQ(group.GetPriority(), 1.0f);
    }
}

// Gains multiply through a chain of masters into the sound's players; the priority
// reaches them too.
TEST_F(SoundEntityTest, GroupGainsMultiplyThroughMastersIntoThePlayers)
{
    WriteTone("data/a.wav", 0.5);
    // The nameless group is skipped, and the second "Effects" updates the first, so Effects ends
    // with gain 0.4, not 0.8.
    auto* groups = Load<SoundGroups>(
        "<Entity type=\"SoundGroups\" id=\"Groups\"><SoundGroups>"
        "<Group name=\"Master\" gain=\"0.5\" pitch=\"1\" priority=\"2\" masters=\"[world]\"/>"
        "<Group name=\"Effects\" gain=\"0.8\" pitch=\"1\" priority=\"1.5\" masters=\"Master\"/>"
        "<Group gain=\"9\"/>"
        "<Group name=\"Effects\" gain=\"0.4\" pitch=\"1\" priority=\"1.5\" masters=\"Master\"/>"
        "</SoundGroups></Entity>");
    ASSERT_EQ(groups->GetGroups().size(), 2u) << "nameless groups are skipped, names update";
    auto* sound =
        Load<SoundEntity>(SoundXml("<File path=\"./data/a.wav\"/><Play gain=\"0.5\" pitch=\"2\"/>"
                                   "<Group masters=\"Groups$Effects;Effects\"/>"));
    ASSERT_EQ(sound->GetGroup()->GetMasters().size(), 2u);
    EXPECT_EQ(sound->GetGroup()->GetMasters()[0].entity, groups);
    EXPECT_EQ(sound->GetGroup()->GetMasters()[1].entity, nullptr)
        << "an own group's plain name counts nothing";

    Run(0.02f, 0.04f, 0.5f);
    Base::SoundPlayer* player = sound->GetMainPlayer();
    // 0.5 Play gain × 0.4 Effects × 0.5 Master × 0.5 from "[world]", with 0.5 as the third Run
    // argument, = 0.05.
    EXPECT_FLOAT_EQ(player->GetGain(), 0.5f * 0.4f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(player->GetPitch(), 2.0f * 0.5f);
    // The Effects priority of 1.5 times its master's priority of 2 gives the requested 3.
    EXPECT_FLOAT_EQ(player->GetRequestedPriority(), 1.5f * 2.0f);
    EXPECT_EQ(groups->GetScheduledUpdateDelay(), 0) << "recomputed every frame";
}

struct FadeStep
{
    float scaled; // frame time
    float gain;   // after the frame
    // Whether the main player is still active after that frame.
    bool active;
};

// Fades run on scaled time: the real frame time is twice as long here and changes
// nothing.
TEST_F(SoundEntityTest, FadesFollowTheScaledFrameTime)
{
    WriteTone("data/a.wav", 3.0);
    auto* sound = Load<SoundEntity>(SoundXml("<File path=\"./data/a.wav\"/><Play loop=\"inf\"/>"));
    // An empty frame lets the loaded sound start before the fade event arrives.
    Run(0.0f, 0.0f);

    Collections::KeyValues fadeIn("Values");
    fadeIn.SetFloat("Fade", 1.0f);
    fadeIn.SetFloat("Gain", 0.5f);
    fadeIn.SetInt("Repeat", -1);
    // A fade of 1 s up to gain 0.5 climbs 0.5 per scaled second, so each 0.5 s frame adds 0.25:
    // first 0.25, then 0.5.
    sound->HandleEvent("Play", nullptr, nullptr, &fadeIn);
    EXPECT_FLOAT_EQ(sound->GetGain(), 0.0f) << "a fade-in starts from silence";
    for (const FadeStep& step : {FadeStep{0.5f, 0.25f, true}, FadeStep{0.5f, 0.5f, true}})
    {
        // The real frame time is twice the scaled time, and the third argument is 0.5, but the
        // gain steps follow only the scaled time.
        Run(step.scaled, 2 * step.scaled, 0.5f);
        EXPECT_NEAR(sound->GetGain(), step.gain, 1e-5);
    }
    EXPECT_NEAR(sound->GetMainPlayer()->GetGain(), 0.5f, 1e-5);

    // Sets gain 1 before the stop, so the fade-out starts from a known level.
    sound->SetGain(1.0f, 0.0f);
    Collections::KeyValues stop("Values");
    stop.SetFloat("Fade", 2.0f);
    EXPECT_TRUE(sound->HandleEvent("Stop", nullptr, nullptr, &stop));
    // A 2 s fade from 1 down to 0 falls 0.5 per scaled second, so each 0.5 s frame drops it by
    // 0.25.
    const FadeStep steps[] = {
        {0.5f, 0.75f, true}, {0.5f, 0.5f, true},
        {0.5f, 0.25f, true}, {0.5f, 0.25f, false}, // the fade's last step stops every player
        {0.5f, 0.0f, false},                       // and ends on the next frame at its target
    };
    for (const FadeStep& step : steps)
    {
        Run(step.scaled, 2 * step.scaled, 0.5f);
        EXPECT_NEAR(sound->GetGain(), step.gain, 1e-5);
        EXPECT_EQ(sound->GetMainPlayer()->IsActive(), step.active);
    }
    // No fade time is left once the fade has reached its target.
    EXPECT_EQ(sound->GetFadeTimeLeft(), 0.0f);
}

TEST_F(SoundEntityTest, PlayEventsSelectRepeatAndRespectOnlyIfStopped)
{
    WriteTone("data/a.wav", 1.0);
    // b.wav is a second file with a different tone, so it has a buffer of its own.
    WriteTone("data/b.wav", 1.0, 8000, 1, 660.0);
    auto* sound = Load<SoundEntity>(
        SoundXml("<File path=\"./data/a.wav\" id=\"a\"/><File path=\"./data/b.wav\" id=\"b\"/>"));
    Base::SoundPlayer* player = sound->GetMainPlayer();

    Collections::KeyValues selectB("Values");
    selectB.SetString("ID", "b");
    // Repeat 3 selects sound "b"; after the first play starts, 2 plays remain.
    selectB.SetInt("Repeat", 3);
    sound->HandleEvent("Play", nullptr, nullptr, &selectB);
    Run(0.02f, 0.02f);
    EXPECT_EQ(sound->GetCurrentId(), u"b");
    EXPECT_EQ(player->GetCurrentSound(), sound->GetSubSounds()[1]->buffer);
    EXPECT_EQ(player->GetPlaysLeft(), 2);

    Collections::KeyValues onlyIfStopped("Values");
    onlyIfStopped.SetInt("OnlyIfStopped", 1);
    // OnlyIfStopped is set while the player is still active, so the event must not restart it or
    // reset its plays.
    sound->HandleEvent("Play", nullptr, nullptr, &onlyIfStopped);
    Run(0.02f, 0.02f);
    EXPECT_EQ(player->GetPlaysLeft(), 2) << "not restarted while active";

    Collections::KeyValues unknown("Values");
    unknown.SetString("ID", "nothing");
    // An id that matches no File clears the player's current sound, where one might expect the old
    // one to stay.
    sound->HandleEvent("Play", nullptr, nullptr, &unknown);
    Run(0.02f, 0.02f);
    EXPECT_EQ(player->GetCurrentSound(), nullptr) << "an unknown id leaves the player empty";
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(player->HasSource());
}

// One placement case: the world position given to the sound, whether it is locational, and the
// position the player must report.
struct PlaceCase
{
    const char* name;
    Base::Vector3 at;
    bool locational;
    Base::Vector3 heard;
};

TEST_F(SoundEntityTest, PositionsAreInListenerSpaceAndNeverCloserThanTheReferenceDistance)
{
    WriteTone("data/a.wav", 0.5);
    // The camera sits at x = 10, so the listener-space positions below are the world positions
    // minus (10, 0, 0).
    viewpoint.camera = Base::Matrices::Translation({10.0f, 0.0f, 0.0f});
    // "far" goes from (15, 0, 4) to (5, 0, 4). The next case lands 0.5 away, inside refDistance 2,
    // so it is pushed out to (2, 0, 0). A sound that is not locational is heard at the origin.
    const PlaceCase cases[] = {
        {"far", {15.0f, 0.0f, 4.0f}, true, {5.0f, 0.0f, 4.0f}},
        {"inside the reference distance", {10.5f, 0.0f, 0.0f}, true, {2.0f, 0.0f, 0.0f}},
        {"not locational", {15.0f, 0.0f, 4.0f}, false, {0.0f, 0.0f, 0.0f}},
    };
    for (const PlaceCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        auto* sound = Load<SoundEntity>(
            SoundXml(std::string("<File path=\"./data/a.wav\"/><Play refDistance=\"2\"") +
                     (test.locational ? " locational=\"yes\"" : "") + "/>"));
        sound->SetPosition(test.at);
        Run(0.02f, 0.02f);
        Base::Vector3 heard;
        sound->GetMainPlayer()->GetPosition(heard.x, heard.y, heard.z);
        EXPECT_NEAR(heard.x, test.heard.x, 1e-4);
        EXPECT_NEAR(heard.y, test.heard.y, 1e-4);
        EXPECT_NEAR(heard.z, test.heard.z, 1e-4);
        sound->UnloadResources(&loading);
        entities.clear();
        scene.reset();
    }
}

TEST_F(SoundEntityTest, AMissingFileLeavesTheSceneGoingAndTheSoundSilent)
{
    auto* sound =
        Load<SoundEntity>(SoundXml("<File path=\"./data/none.wav\"/><Play loop=\"inf\"/>"));
    // The file is missing, yet the entity's resources still report loaded and not failed, so the
    // scene carries on.
    EXPECT_TRUE(sound->AreResourcesLoaded());
    EXPECT_FALSE(sound->HaveResourcesFailed());
    // Stderr is captured over two frames; the message naming the file is looked for in what was
    // written there.
    testing::internal::CaptureStderr();
    Run(0.02f, 0.02f);
    Run(0.02f, 0.02f);
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("none.wav"), std::string::npos);
    EXPECT_FALSE(sound->GetMainPlayer()->IsPlaying());
    EXPECT_FALSE(sound->GetMainPlayer()->HasSource());
}

// Samples without an "end" follow each other on the main player's queue without gaps,
// never the same one twice in a row.
TEST_F(SoundEntityTest, ASequenceOfSamplesPlaysBackToBackWithoutRepeatingOne)
{
    for (int index = 0; index < 3; ++index)
        WriteTone("data/s" + std::to_string(index) + ".wav", 0.25, 8000, 1, 300.0 + 100.0 * index);
    auto* sound = Load<SoundEntitySequenced>(
        "<Entity type=\"SequencedSound\" id=\"music\"><Sound>"
        "<Sequence id=\"calm\"><Sample path=\"./data/s0.wav\"/><Sample path=\"./data/s1.wav\"/>"
        "<Sample path=\"./data/s2.wav\" end=\"\"/></Sequence>"
        "<Sequence id=\"empty\"/>"
        "<Play sequence=\"calm\"/></Sound></Entity>");
    ASSERT_NE(sound->GetCurrentSequence(), nullptr);
    EXPECT_EQ(sound->GetSubSounds().size(), 3u);
    EXPECT_TRUE(sound->IsType(u"Sound"));
    sound->Start(1);

    // Only changes of the current sound are recorded, so one sample heard across many frames
    // counts once.
    std::vector<const void*> heard;
    bool gap = false;
    RunRealTime(2.0,
                [&]
                {
                    Base::SoundPlayer* player = sound->GetMainPlayer();
                    const void* current = player->GetCurrentSound();
                    if (heard.empty() || heard.back() != current)
                        heard.push_back(current);
                    // The flag stays set once any frame finds the main player inactive.
                    gap = gap || !player->IsActive();
                });
    EXPECT_FALSE(gap);
    // Two seconds of 0.25 s samples give about eight changes; at least six are required.
    EXPECT_GE(heard.size(), 6u);
    for (std::size_t index = 1; index < heard.size(); ++index)
        EXPECT_NE(heard[index], heard[index - 1]);
    std::set<const void*> distinct(heard.begin(), heard.end());
    // All three samples take part, not just two in turn.
    EXPECT_EQ(distinct.size(), 3u);

    // A sequence without samples cues nothing, and stops the old player at once.
    sound->SetSequence(u"empty", 0.0f);
    // The switch to "empty" uses fade 0, and no segment is cued.
    EXPECT_EQ(sound->GetCurrentSegment(), nullptr);
    Run(0.02f, 0.02f);
    // After the switch the old player is the second player, and one frame is enough for it to
    // stop.
    EXPECT_FALSE(sound->GetSecondPlayer()->IsActive());
}

// Segments with an "end" overlap: at its end the next segment starts on the other
// player while the current one plays out.
TEST_F(SoundEntityTest, SegmentsWithAnEndStartTheNextOnTheOtherPlayer)
{
    WriteTone("data/intro.wav", 0.6);
    WriteTone("data/loop.wav", 0.6, 8000, 1, 550.0);
    auto* sound = Load<SoundEntitySequenced>(
        "<Entity type=\"SequencedSound\" id=\"music\"><Sound>"
        "<Sequence id=\"a\"><Intro path=\"./data/intro.wav\" end=\"0.4\"/>"
        "<Sample path=\"./data/loop.wav\" end=\"0.4\"/></Sequence>"
        "<Play sequence=\"a\"/></Sound></Entity>");
    // Sub-sounds are stored with the intro first, then the sample.
    auto* intro = static_cast<SoundEntitySequenced::Segment*>(sound->GetSubSounds()[0].get());
    ASSERT_EQ(sound->GetCurrentSegment(), intro);
    EXPECT_FLOAT_EQ(intro->end, 0.4f);
    sound->Start(1);
    Base::SoundPlayer* first = sound->GetMainPlayer();
    Run(0.02f, 0.02f);
    EXPECT_TRUE(first->IsPlaying());

    // The intro's clock reaches its end after 0.4 s of frames (or of playing, when the
    // source is slower than the frames).
    for (int frame = 0; frame < 100 && sound->GetMainPlayer() == first; ++frame)
    {
        Run(0.02f, 0.02f);
        // The sleep lets real time pass for the audio source alongside the frame time; the loop
        // stops at 100 frames or as soon as the main player changes.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // 0.35 rather than 0.4 leaves room for timing slack.
    EXPECT_GE(first->GetClock(), 0.35f);
    Base::SoundPlayer* second = sound->GetMainPlayer();
    EXPECT_NE(second, first) << "the next segment plays on the other player";
    EXPECT_EQ(second->GetCurrentSound(), sound->GetSubSounds()[1]->buffer);
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_TRUE(first->IsPlaying()) << "the intro plays out";
    // No plays are left for the intro, so it ends instead of looping.
    EXPECT_EQ(first->GetPlaysLeft(), 0);
}

// One sequence change: a name, a function that writes the "Fade" value into the event (or leaves
// it unset), and the cross-fade time it must produce.
struct SequenceChangeCase
{
    const char* name;
    std::function<void(Collections::KeyValues&)> fade;
    float fadeTime;
};

// "SetSequence" cues the new sequence on the other player; with a fade the old one
// fades out while it plays on, else it stops at once. A fade that is not a number
// counts as 5 seconds.
TEST_F(SoundEntityTest, SequenceChangesCrossFadeOrStop)
{
    WriteTone("data/a.wav", 3.0);
    WriteTone("data/b.wav", 3.0, 8000, 1, 660.0);
    // No fade and a fade of -1 both mean 0 and stop at once; 2 gives 2 s; the text "slow" falls
    // back to 5 s.
    const SequenceChangeCase cases[] = {
        {"no fade", [](Collections::KeyValues&) {}, 0.0f},
        {"a fade of -1", [](Collections::KeyValues& values) { values.SetFloat("Fade", -1.0f); },
         0.0f},
        {"a fade of 2 s", [](Collections::KeyValues& values) { values.SetFloat("Fade", 2.0f); },
         2.0f},
        {"a fade that is not a number",
         [](Collections::KeyValues& values) { values.SetString("Fade", "slow"); }, 5.0f},
    };
    for (const SequenceChangeCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        auto* sound = Load<SoundEntitySequenced>(
            "<Entity type=\"SequencedSound\" id=\"music\"><Sound>"
            "<Sequence id=\"a\"><Sample path=\"./data/a.wav\"/></Sequence>"
            "<Sequence id=\"b\"><Sample path=\"./data/b.wav\"/></Sequence>"
            "<Play sequence=\"a\"/></Sound></Entity>");
        sound->Start(-1);
        Run(0.1f, 0.1f);
        Base::SoundPlayer* old = sound->GetMainPlayer();
        ASSERT_TRUE(old->IsPlaying());

        Collections::KeyValues values("Values");
        values.SetString("Sequence", "b");
        test.fade(values);
        EXPECT_TRUE(sound->HandleEvent("SetSequence", nullptr, nullptr, &values));
        EXPECT_EQ(sound->GetSequenceName(), u"b");
        // The players swap, so the player that was main becomes the second one.
        EXPECT_EQ(sound->GetSecondPlayer(), old);
        EXPECT_EQ(sound->GetMainPlayer()->GetCurrentSound(), sound->GetSubSounds()[1]->buffer);
        EXPECT_FLOAT_EQ(sound->GetCrossFadeTimeLeft(), test.fadeTime);
        // Runs half the fade; with a fade of 0 this is an empty frame, after which the old player
        // must already be inactive.
        Run(test.fadeTime / 2, test.fadeTime / 2);
        EXPECT_EQ(old->IsActive(), test.fadeTime > 0.0f);
        if (test.fadeTime > 0.0f)
        {
            // Halfway through, the cross-fade level is 0.5, and the old player's gain follows it.
            EXPECT_FLOAT_EQ(sound->GetCrossFadeLevel(), 0.5f);
            EXPECT_FLOAT_EQ(old->GetGain(), 0.5f) << "the old player fades with the level";
            Run(test.fadeTime / 2, test.fadeTime / 2);
            // One more frame after the fade has run out gives the old player its stop.
            Run(0.02f, 0.02f);
            EXPECT_FALSE(old->IsActive()) << "stopped at the end of the fade";
        }
        sound->UnloadResources(&loading);
        entities.clear();
        scene.reset();
    }
}

TEST_F(SoundEntityTest, UnloadingOneOfTwoSoundsOfOneFileLeavesTheOtherPlaying)
{
    WriteTone("data/shared.wav", 2.0);
    auto* first = Load<SoundEntity>(
        SoundXml("<File path=\"./data/shared.wav\"/><Play loop=\"inf\"/>", "first"));
    auto* second = Load<SoundEntity>(
        SoundXml("<File path=\"./data/shared.wav\"/><Play loop=\"inf\"/>", "second"));
    Base::SoundBuffer* shared = first->GetSubSounds()[0]->buffer;
    ASSERT_EQ(shared, second->GetSubSounds()[0]->buffer);
    // 0.3 s of real time lets the first entity's player get a source before it is unloaded.
    RunRealTime(0.3);
    ASSERT_TRUE(first->GetMainPlayer()->HasSource());

    first->UnloadResources(&loading);
    // Removes the unloaded entity from the list, so only the second entity stays in frame updates.
    entities.erase(entities.begin());
    RunRealTime(0.7);
    Frame();
    // The buffer survives as one resource because the second entity still refers to it.
    EXPECT_EQ(resources->GetResourceCount(), 1);
    EXPECT_EQ(shared->GetRefCount(), 2) << "the other entity and its player";
    Base::SoundPlayer* player = second->GetMainPlayer();
    EXPECT_TRUE(player->IsPlaying());
    ASSERT_TRUE(player->HasSource());
    EXPECT_TRUE(player->GetSource()->IsPlaying());
    // No restarts means the shared buffer kept streaming to the second source without running dry
    // after the first let go.
    EXPECT_EQ(player->GetSource()->GetRestarts(), 0);
}

} // namespace
} // namespace Korvane::Tests
