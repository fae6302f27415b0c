// The mind of a controlled character on the small fixture files: the two readers, the
// gesture graph (keys, timers, links losing and recovering weight, copies, variables),
// the thought sequence (silent thoughts, pauses, voice lines and their subtitles,
// chapters, specials), and the faults of data it survives.

#include "core/collections/KeyValues.h"
#include "io/Exception.h"
#include "tests/game/control/ControlTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Korvane::Tests
{
namespace
{

using Corvel::Worlds::GestureKeyCode;
using Corvel::Worlds::MovementsFile;
using Corvel::Worlds::ReadLocation;
using Corvel::Worlds::ThoughtsFile;
using Corvel::Worlds::VariableRule;
namespace KeyState = Input::KeyState;

// Gives the target names of a built gesture's links in link order, so tests can compare the
// resolved graph against plain name lists.
std::vector<std::u16string> LinkNames(const Gesture& gesture)
{
    std::vector<std::u16string> names;
    for (const auto& link : gesture.links)
        names.push_back(link.target->name);
    return names;
}

TEST_F(ControlTest, MovementsFileReadsEveryPartOfAGesture)
{
    MovementsFile file = MovementsFile::Load(files, u"./m.xml");
    // The fixture has six gestures, and the test picks them by position.
    ASSERT_EQ(file.gestures.size(), 6u);
    const auto& rest = file.gestures[0];
    EXPECT_EQ(rest.name, u"Rest");
    EXPECT_EQ(rest.key, u"r");
    EXPECT_EQ(rest.iconEntityName, u"table");
    EXPECT_EQ(rest.iconHelper, "top");
    EXPECT_EQ(rest.links, (std::vector<std::u16string>{u"Drink", u"Look", u"Wait", u"Cup"}));
    const auto& drink = file.gestures[1];
    EXPECT_EQ(drink.iconEntityName, u"glass");
    // The drink gesture names no helper, so the field stays empty instead of holding an empty
    // string.
    EXPECT_FALSE(drink.iconHelper);
    EXPECT_EQ(drink.iconColumn, 1);
    EXPECT_EQ(drink.iconRow, 0);
    ASSERT_EQ(drink.triggers.size(), 1u);
    EXPECT_EQ(drink.triggers[0].entityName, u"glass");
    EXPECT_EQ(drink.triggers[0].triggerName, "Tilt");
    // Trigger values stay the raw attribute text; they are not parsed into fields.
    EXPECT_EQ(drink.triggers[0].values, u"Angle: 30");
    EXPECT_FLOAT_EQ(drink.triggers[0].delay, 0.5f);
    EXPECT_EQ(drink.animationPath, u"./anims/drink");
    ASSERT_EQ(drink.extras.size(), 1u);
    EXPECT_EQ(drink.extras[0].afterPath, u"./anims/glass_rest");
    // The file keeps the copy source as a name; it is only turned into links when the control
    // builds the graph.
    EXPECT_EQ(file.gestures[2].copies, std::vector<std::u16string>{u"Sit"});
    // Durations end up in milliseconds, which fits the 500 ms countdown traced in the
    // timed-gesture test.
    EXPECT_EQ(file.gestures[3].timerDuration, 500);
    EXPECT_EQ(file.gestures[3].timerDefault, u"Rest");
    const auto& cup = file.gestures[5];
    ASSERT_EQ(cup.variableRules.size(), 2u);
    // The Equals rule on "thirsty" is what keeps Cup unavailable while that variable is 0.
    EXPECT_EQ(cup.variableRules[0].operation, VariableRule::Equals);
    EXPECT_EQ(cup.variableRules[0].value, 1);
    // The Set rule is what writes "cups" to 1 when Cup is entered.
    EXPECT_EQ(cup.variableRules[1].operation, VariableRule::Set);
    EXPECT_EQ(file.start, u"Rest");
    EXPECT_EQ(file.iconShadowMaterial, u"./ui/icons_shadow");
    EXPECT_FLOAT_EQ(file.iconScale, 4.0f);
    EXPECT_FLOAT_EQ(file.baseSpeed, 0.25f);
    EXPECT_FLOAT_EQ(file.speedMultiply, 0.5f);
}

TEST_F(ControlTest, VariableRulesTakeTheFirstOperationPresent)
{
    // "x" carries both notequals and set, and Set wins, so "first" follows the reader's own check
    // order, not the attribute order. "y" shows that negative numbers parse. "z" has no operation
    // and falls back to Equals 0.
    WriteXml("v.xml", "<gestures><gesture name=\"A\">"
                      "<variable name=\"x\" notequals=\"2\" set=\"5\"/>"
                      "<variable name=\"y\" smallerthan=\"-3\"/><variable name=\"z\"/>"
                      "</gesture></gestures>");
    auto rules = MovementsFile::Load(files, u"./v.xml").gestures[0].variableRules;
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].operation, VariableRule::Set);
    EXPECT_EQ(rules[0].value, 5);
    EXPECT_EQ(rules[1].operation, VariableRule::SmallerThan);
    EXPECT_EQ(rules[1].value, -3);
    EXPECT_EQ(rules[2].operation, VariableRule::Equals);
    EXPECT_EQ(rules[2].value, 0);
}

// Lower-case letters map to the upper-case key codes ('a' gives 0x41) and digits map to
// themselves. Upper case, space, punctuation and non-ASCII letters give 0, which means the gesture
// has no key.
TEST(GestureKeys, LettersAndDigitsOnly)
{
    struct Case
    {
        char16_t key;
        std::uint16_t code;
    } cases[] = {{u'a', 0x41}, {u'z', 0x5A}, {u'0', 0x30}, {u'9', 0x39},
                 {u'A', 0},    {u' ', 0},    {u'-', 0},    {u'\u00E9', 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GestureKeyCode(c.key), c.code) << int(c.key);
}

// Worked cases: "3 4" reads as (3,4,0) with length 5 and becomes (0.6,0.8,0). The double space in
// "1  1" yields fields 1, empty and 1, so (1,0,1)/√2. Empty, all-zero and non-finite input (1e39
// overflows a float) all fall back to (1,0,0).
TEST(GestureLocations, SplitAtSingleSpacesAndScaledToLengthOne)
{
    struct Case
    {
        std::u16string text;
        float x, y, z;
    } cases[] = {
        {u"3 4", 0.6f, 0.8f, 0},
        {u"0 0 2", 0, 0, 1},
        {u"1  1", 0.70710678f, 0, 0.70710678f}, // the empty middle number counts 0
        {u"", 1, 0, 0},
        {u"0 0 0", 1, 0, 0},
        {u"1e39 0 0", 1, 0, 0}, // not finite: no direction
    };
    for (const Case& c : cases)
    {
        auto location = ReadLocation(c.text);
        EXPECT_NEAR(location.x, c.x, 1e-5f) << Strings::ToUtf8(c.text);
        EXPECT_NEAR(location.y, c.y, 1e-5f) << Strings::ToUtf8(c.text);
        EXPECT_NEAR(location.z, c.z, 1e-5f) << Strings::ToUtf8(c.text);
    }
}

// Three kinds of failure: the wrong root element, XML cut short, and a missing file. Each must
// raise, naming the path and keeping the underlying cause.
TEST_F(ControlTest, UnreadableFilesRaiseWithTheirPath)
{
    WriteXml("wrong.xml", "<Thoughts/>");
    WriteXml("broken.xml", "<gestures><gesture>");
    for (const char16_t* path : {u"./wrong.xml", u"./broken.xml", u"./missing.xml"})
    {
        try
        {
            MovementsFile::Load(files, path);
            ADD_FAILURE() << "no exception for " << Strings::ToUtf8(path);
        }
        catch (Debug::Exception* thrown)
        {
            // The exception arrives as a pointer, so the catch takes ownership to delete it.
            std::unique_ptr<Debug::Exception> owned(thrown);
            EXPECT_NE(thrown->GetMessage().find(path), std::u16string::npos);
            EXPECT_NE(thrown->Inner(), nullptr);
        }
    }
}

TEST_F(ControlTest, ThoughtsFileReadsChaptersSoundsPausesAndSpecials)
{
    ThoughtsFile file = ThoughtsFile::Load(files, u"./t.xml");
    // There are five thoughts in the fixture, and only the first one carries a chapter.
    ASSERT_EQ(file.thoughts.size(), 5u);
    EXPECT_EQ(file.thoughts[0].chapter, u"Start");
    EXPECT_FALSE(file.thoughts[1].chapter);
    EXPECT_FLOAT_EQ(file.thoughts[2].pause, 0.5f);
    EXPECT_EQ(file.thoughts[2].soundPath, u"./voice/one.ogg");
    EXPECT_EQ(file.thoughts[2].subtitle, u"The kitchen is quiet.");
    // Thought 3 is the one the "Cup" chapter jumps to. Its specials set a story variable, boost a
    // gesture and send a clock trigger.
    const auto& cup = file.thoughts[3];
    ASSERT_EQ(cup.assignments.size(), 1u);
    EXPECT_EQ(cup.assignments[0].name, "thirsty");
    EXPECT_EQ(cup.assignments[0].value, 1);
    ASSERT_EQ(cup.boosts.size(), 1u);
    EXPECT_FLOAT_EQ(cup.boosts[0].amount, 0.5f);
    ASSERT_EQ(cup.triggers.size(), 1u);
    EXPECT_EQ(cup.triggers[0].entityName, u"clock");
    EXPECT_EQ(cup.triggers[0].values, u"Hour: 3");
    EXPECT_EQ(file.thoughts[4].waitFor, u"Drink");
}

TEST_F(ControlTest, BuildingFollowsChainsOfCopiesAndEntersTheStart)
{
    Build();
    // Sit and Look end up with the same three links in the same order once the copies have been
    // followed through to their source.
    EXPECT_EQ(LinkNames(Named(u"Sit")), (std::vector<std::u16string>{u"Rest", u"Look", u"Drink"}));
    EXPECT_EQ(LinkNames(Named(u"Look")), (std::vector<std::u16string>{u"Rest", u"Look", u"Drink"}));
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"Rest"));
    ASSERT_EQ(output.characterFades.size(), 1u);
    // Entering the start from no previous gesture has no distance term, so the fade takes only
    // baseSpeed.
    EXPECT_FLOAT_EQ(output.characterFades[0].second, 0.25f); // baseSpeed, from nowhere
    EXPECT_FLOAT_EQ(control->GetIconCellSize(), 0.25f);
    // Building also evaluates availability, so the variable rules already hold after Build.
    EXPECT_FALSE(Named(u"Cup").available); // "thirsty" is still 0
    EXPECT_TRUE(Named(u"Drink").available);
    EXPECT_TRUE(control->GetProblems().empty());
}

TEST_F(ControlTest, AnUntimedGestureSwitchesOnAPressSinceTheLastFrame)
{
    struct Case
    {
        std::uint8_t state;
        bool switches;
    } cases[] = {{KeyState::Pressed, true},   {KeyState::Clicked, true},
                 {KeyState::Repressed, true}, {KeyState::ChangedDown, true},
                 {KeyState::Held, false},     {KeyState::Released, false},
                 {KeyState::ChangedUp, false}};
    for (const Case& c : cases)
    {
        // Each case rebuilds, so every press starts from Rest.
        Build();
        Frame(0.1f, {Key('d', c.state)});
        EXPECT_EQ(control->GetCurrentGesture() == &Named(u"Drink"), c.switches) << int(c.state);
    }

    // A switch fades over distance × speedMultiply + baseSpeed, extras included.
    output = RecordingOutput();
    Build();
    // Drops the entry fade that Build recorded, so the next one is the switch's fade.
    output.characterFades.clear();
    Frame(0.1f, {Key('d')});
    // The distance between Rest and Drink here is √2, so the fade is √2 × 0.5 + 0.25 ≈ 0.957 s.
    float blend = std::sqrt(2.0f) * 0.5f + 0.25f;
    ASSERT_EQ(output.characterFades.size(), 1u);
    EXPECT_FLOAT_EQ(output.characterFades[0].second, blend);
    ASSERT_EQ(output.extraFades.size(), 1u);
    EXPECT_EQ(output.extraFades[0].first, u"./anims/glass_drink");
    // Leaving the gesture sends its extra to the after animation.
    Frame(0.1f, {Key('r')});
    ASSERT_EQ(output.extraFades.size(), 2u);
    EXPECT_EQ(output.extraFades[1].first, u"./anims/glass_rest");
    // Only the first record of a key decides, and a key not linked does nothing.
    Frame(0.1f, {Key('d', KeyState::Released), Key('d', KeyState::Pressed), Key('s')});
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"Rest"));
}

TEST_F(ControlTest, ATimedGestureGoesToTheLastChoiceOrItsDefault)
{
    Build();
    // Entering a timed gesture sets its pending choice to the timer default at once.
    Frame(0.1f, {Key('w')});
    ASSERT_EQ(control->GetCurrentGesture(), &Named(u"Wait"));
    EXPECT_EQ(control->GetPendingGesture(), &Named(u"Rest"));
    // While the timer runs, presses do not switch; each one only replaces the pending choice.
    Frame(0.1f, {Key('l')});
    Frame(0.1f, {Key('d')});
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"Wait"));
    EXPECT_EQ(control->GetPendingGesture(), &Named(u"Drink")); // the last choice
    // The 500 ms timer counts from the frame after entry. The frames for l, d and these two add up
    // to 400 ms, which leaves 100 ms.
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"Wait")); // 100 ms left
    Frame(0.1f);
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"Drink"));

    Build();
    Frame(0.1f, {Key('w')});
    // Five idle frames of 100 ms use up the timer with no press, so the default Rest is taken.
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.1f);
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"Rest")); // no choice: the default
}

TEST_F(ControlTest, RepeatedLinksLoseWeightAndUnusedOnesRecoverPerSwitch)
{
    Build();
    Gesture& rest = Named(u"Rest");
    // At the start, weight 1, energy 1 and no tiredness give Drink a desire of 1.
    Frame(0.1f);
    EXPECT_FLOAT_EQ(Named(u"Drink").desire, 1.0f);
    // Two trips Rest→Drink→Rest each use the Rest→Drink link once, so with repeatTiring 1 its
    // weight goes 1 → 0 → −1.
    for (int round = 0; round < 2; ++round)
    {
        Frame(0.1f, {Key('d')});
        Frame(0.1f, {Key('r')});
    }
    EXPECT_FLOAT_EQ(rest.FindLink(&Named(u"Drink"))->weight, -1.0f); // RepeatTiring 1 each time
    Frame(0.1f);
    // The negative weight makes Drink's desire 0, not negative. Look's link was never used, so it
    // keeps its full pull.
    EXPECT_FLOAT_EQ(Named(u"Drink").desire, 0.0f);
    EXPECT_FLOAT_EQ(Named(u"Look").desire, 1.0f);

    Build();
    Gesture& fresh = Named(u"Rest");
    // With repeatTiring 0.5, the Rest→Drink link drops to 0.5 and later Rest→Look drops to 0.5.
    // Across the following switches the unused Drink link wins back 0.15 of its loss, which gives
    // 0.575.
    control->GetTunings().repeatTiring = 0.5f;
    Frame(0.1f, {Key('d')});
    Frame(0.1f, {Key('r')});
    Frame(0.1f, {Key('l')});
    EXPECT_FLOAT_EQ(fresh.FindLink(&Named(u"Drink"))->weight, 0.5f + 0.5f * 0.15f);
    EXPECT_FLOAT_EQ(fresh.FindLink(&Named(u"Look"))->weight, 0.5f);
    // Time alone wins nothing back.
    for (int frame = 0; frame < 50; ++frame)
        Frame(0.1f);
    EXPECT_FLOAT_EQ(fresh.FindLink(&Named(u"Drink"))->weight, 0.5f + 0.5f * 0.15f);
}

TEST_F(ControlTest, DesireCombinesBoostTirednessWeightAndSwitchEnergy)
{
    Build();
    auto& tunings = control->GetTunings();
    tunings.switchTiring = 0.5f;
    tunings.elementTiring = 0.75f;
    // switchTiring 0.5 halves the switch energy on every switch, 1 → 0.5 here and 0.5 → 0.25
    // later. elementTiring 0.75 over 1 s leaves Look's freshness at 0.25^1.
    Frame(0.1f, {Key('l')}); // energy 0.5
    Frame(1.0f);             // Look tires: 1 − 0.25^1
    EXPECT_FLOAT_EQ(Named(u"Look").tiredness, 0.75f);
    Frame(0.1f, {Key('r')}); // energy 0.25
    Named(u"Look").boost = 0.125f;
    Frame(0.5f);
    // desire = boost + (1 − tiredness) × energy × weight; Look's link lost 1 (weight 0).
    EXPECT_FLOAT_EQ(Named(u"Look").desire, 0.125f);
    EXPECT_FLOAT_EQ(Named(u"Wait").desire, 0.25f);
    // Over this one second, switchRecover 0.5 closes half of the gap from 0.25 up to 1, which
    // gives 0.625.
    tunings.switchRecover = 0.5f;
    Frame(1.0f);
    EXPECT_FLOAT_EQ(control->GetSwitchEnergy(), 0.25f + 0.5f * 0.75f);
}

TEST_F(ControlTest, AFrameOfNoTimeChangesNothing)
{
    Build();
    auto& tunings = control->GetTunings();
    tunings.elementTiring = 0.5f;
    tunings.elementRecover = 1.0f; // f = 0 for any time above 0
    tunings.switchRecover = 0.5f;
    // Entering Wait gives a running timer and a current gesture that would normally tire.
    Frame(0.1f, {Key('w')});
    Named(u"Look").tiredness = 0.5f;
    Named(u"Look").boost = 0.5f;
    std::int32_t timer = Named(u"Wait").timerRemaining;
    float energy = control->GetSwitchEnergy();
    // Three frames of zero time must leave timers, tiredness, boosts and energy exactly as they
    // were.
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.0f);
    EXPECT_EQ(Named(u"Wait").timerRemaining, timer);
    EXPECT_FLOAT_EQ(Named(u"Wait").tiredness, 0.0f);
    EXPECT_FLOAT_EQ(Named(u"Look").tiredness, 0.5f);
    EXPECT_FLOAT_EQ(Named(u"Look").boost, 0.5f);
    EXPECT_FLOAT_EQ(control->GetSwitchEnergy(), energy);
}

TEST_F(ControlTest, VariablesOpenGesturesAndGesturesSetThem)
{
    Build();
    EXPECT_FALSE(Named(u"Cup").available);
    control->SetVariable("thirsty", 1);
    // The test recomputes availability explicitly after changing the variable and before pressing.
    control->UpdateAvailability();
    EXPECT_TRUE(Named(u"Cup").available);
    Frame(0.1f, {Key('c')});
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"Cup"));
    // Entering Cup applied its Set rule, writing "cups".
    EXPECT_EQ(control->GetVariable("cups"), 1);
    // An unavailable gesture neither longs nor switches.
    control->SetVariable("thirsty", 0);
    Frame(0.1f, {Key('r')});
    // With "thirsty" back at 0, Cup is closed again, so 'c' from Rest does nothing.
    Frame(0.1f, {Key('c')});
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"Rest"));
}

TEST_F(ControlTest, StoryVariableNamesAreOneBoundedName)
{
    Build();
    // A slash does not split the name; it is stored under one key at the top level.
    control->SetVariable("kitchen/clock", 4);
    EXPECT_EQ(control->GetVariable("kitchen/clock"), 4);
    EXPECT_EQ(control->GetVariables().Find("kitchen"), nullptr); // not a path
    // A 5000-character name still reads back through the same call, yet every stored key stays
    // within the segment limit.
    std::string longName(5000, 'v');
    control->SetVariable(longName, 7);
    EXPECT_EQ(control->GetVariable(longName), 7);
    bool bounded = true;
    for (auto* variable = control->GetVariables().FirstChild(); variable;
         variable = variable->NextSibling())
        bounded = bounded && variable->Name().size() <= Collections::KeyValues::MaxSegmentLength;
    EXPECT_TRUE(bounded);
    // Reading an unknown variable creates it with 0.
    EXPECT_EQ(control->GetVariable("unknown"), 0);
}

TEST_F(ControlTest, SilentThoughtsPassOnePerFrameAndLinesWaitForTheirSound)
{
    Build();
    // The sequence only begins on the next frame once this is pending.
    control->SetStartPending();
    // Thoughts 0 and 1 are silent, so each passes in a single frame.
    Frame(0.125f);
    EXPECT_EQ(control->GetCurrentThought(), 1); // thought 0 started and passed in frame 1
    Frame(0.125f);
    EXPECT_EQ(control->GetCurrentThought(), 2);
    // After 1.25 s the 0.5 s pause is over. The line still waits because its sound has not loaded,
    // and its subtitle waits with it.
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.125f);
    EXPECT_EQ(control->GetCurrentThought(), 2); // the pause is over; the sound is not loaded
    EXPECT_TRUE(output.TriggersNamed("PushSubtitle").empty());
    ASSERT_EQ(output.requested, std::vector<std::u16string>{u"./voice/one.ogg"});
    TestSound& line = *output.sounds[u"./voice/one.ogg"];
    line.loaded = true;
    line.length = 0.5f;
    for (int frame = 0; frame < 11; ++frame)
        Frame(0.125f);
    // The line lasts 0.5 s and is followed by a 1 s tail. Eleven frames cover only 1.375 s, and
    // the twelfth reaches 1.5 s.
    EXPECT_EQ(control->GetCurrentThought(), 2); // 1.375 s of 0.5 + 1.0
    auto pushed = output.TriggersNamed("PushSubtitle");
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].entity, u"subtitles");
    EXPECT_EQ(pushed[0].values, u"Text:The kitchen is quiet.");
    EXPECT_EQ(output.played, std::vector<CharacterControl::ISoundBuffer*>{&line});
    Frame(0.125f);
    EXPECT_EQ(control->GetCurrentThought(), 3);
    // TestSound starts at one reference for the request; the single release brings it back to 0.
    EXPECT_EQ(line.references, 0); // released when the next thought started
}

TEST_F(ControlTest, AChapterStartsItsThoughtWithItsSpecials)
{
    Build();
    control->SetStartPending();
    // The chapter jumps straight to thought 3 and applies its specials in this same first frame.
    Frame(0.1f, {}, u"Cup");
    EXPECT_EQ(control->GetCurrentThought(), 3);
    EXPECT_EQ(control->GetVariable("thirsty"), 1);
    EXPECT_TRUE(Named(u"Cup").available);
    EXPECT_FLOAT_EQ(Named(u"Drink").boost, 0.5f);
    // Thought 3's specials also change a tuning value.
    EXPECT_FLOAT_EQ(control->GetTunings().switchTiring, 0.5f);
    // The clock trigger is delayed: it has not gone out by the second frame, it goes out on the
    // third, and it is never repeated.
    Frame(0.1f);
    EXPECT_TRUE(output.TriggersNamed("Tick").empty());
    Frame(0.1f);
    auto ticks = output.TriggersNamed("Tick");
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].entity, u"clock");
    EXPECT_EQ(ticks[0].values, u"Hour: 3");
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.1f);
    EXPECT_EQ(output.TriggersNamed("Tick").size(), 1u);
    // The next line waits for drinking, its sound already requested.
    EXPECT_EQ(control->GetCurrentThought(), 4);
    Frame(0.1f);
    ASSERT_TRUE(output.sounds.count(u"./voice/two.ogg"));
    output.sounds[u"./voice/two.ogg"]->loaded = true;
    Frame(0.1f);
    EXPECT_TRUE(output.TriggersNamed("PushSubtitle").empty());
    Frame(0.1f, {Key('d')});
    Frame(0.1f);
    ASSERT_EQ(output.TriggersNamed("PushSubtitle").size(), 1u);
    EXPECT_EQ(output.TriggersNamed("PushSubtitle")[0].values, u"Text:Drink first.");

    // No chapter, or one that matches none, starts at the first thought.
    for (const char16_t* chapter : {u"", u"cup", u"Nowhere"})
    {
        Build();
        control->SetStartPending();
        Frame(0.0f, {}, chapter);
        EXPECT_EQ(control->GetCurrentThought(), 1) << Strings::ToUtf8(chapter);
    }
}

TEST_F(ControlTest, SubtitlesAreToldOnlyWhenTheProfileModeChanges)
{
    Build();
    // Subtitle mode is on from the start, so frames that do not change it send nothing.
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_TRUE(output.TriggersNamed("HideSubtitles").empty());
    EXPECT_TRUE(output.TriggersNamed("ShowSubtitles").empty());
    // Turning the mode off sends exactly one Hide over two frames. Turning it back on sends one
    // Show with empty values.
    subtitleMode = false;
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(output.TriggersNamed("HideSubtitles").size(), 1u);
    EXPECT_TRUE(control->AreSubtitlesHidden());
    subtitleMode = true;
    Frame(0.1f);
    Frame(0.1f);
    auto shown = output.TriggersNamed("ShowSubtitles");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].entity, u"subtitles");
    EXPECT_EQ(shown[0].values, u"");
}

TEST_F(ControlTest, GestureTriggersFireOnceAfterTheirDelay)
{
    Build();
    // Drink's Tilt trigger has a 0.5 s delay. It is not sent after the first 0.3 s frame, it is
    // sent by the second, and the third shows it is sent only once.
    Frame(0.1f, {Key('d')});
    Frame(0.3f);
    EXPECT_TRUE(output.TriggersNamed("Tilt").empty());
    Frame(0.3f);
    Frame(0.3f);
    auto tilts = output.TriggersNamed("Tilt");
    ASSERT_EQ(tilts.size(), 1u);
    EXPECT_EQ(tilts[0].entity, u"glass");
    EXPECT_EQ(tilts[0].values, u"Angle: 30");
}

TEST_F(ControlTest, ForceDoSwitchesEvenDuringATimer)
{
    WriteXml("f.xml", "<Thoughts><Thought><Pause time=\"1\"/>"
                      "<Special><ForceDo action=\"Sit\"/></Special></Thought></Thoughts>");
    Build(u"./m.xml", u"./f.xml");
    // Wait's timer is running when the thought starts.
    Frame(0.1f, {Key('w')});
    control->SetStartPending();
    // The ForceDo special acts when the thought starts, before its 1 s pause, and it ignores the
    // running timer.
    Frame(0.1f);
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"Sit"));
}

// Faults of data the character survives.

TEST_F(ControlTest, ASequenceStopsAtItsEndAlsoAfterASkipIfChain)
{
    // Rest is current, so the first thought skips. The second skips too, on its second SkipIf,
    // which runs the chain past the last thought.
    WriteXml("s.xml", "<Thoughts><Thought><Special><SkipIf action=\"Rest\"/></Special></Thought>"
                      "<Thought><Special><SkipIf action=\"Drink\"/><SkipIf action=\"Rest\"/>"
                      "</Special></Thought></Thoughts>");
    Build(u"./m.xml", u"./s.xml");
    control->SetStartPending();
    Frame(0.1f);
    EXPECT_TRUE(control->HasFinishedThoughts());
    // With the thoughts finished, gestures still switch on keys.
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.1f, {Key('d')});
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"Drink")); // the character idles on

    // "Next thought" after the last one.
    WriteXml("one.xml", "<Thoughts><Thought/></Thoughts>");
    // Frame one passes the only thought, and frame two's step past the end leaves the sequence
    // finished.
    Build(u"./m.xml", u"./one.xml");
    control->SetStartPending();
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_TRUE(control->HasFinishedThoughts());

    // No thoughts at all.
    WriteXml("none.xml", "<Thoughts/>");
    // An empty thoughts file finishes in its first frame instead of failing.
    Build(u"./m.xml", u"./none.xml");
    control->SetStartPending();
    Frame(0.1f);
    EXPECT_TRUE(control->HasFinishedThoughts());
}

TEST_F(ControlTest, NamesOfNoGestureAreReportedOnceAndIgnored)
{
    // Each fault here: links and a timer default that name no gesture, a copy of a missing
    // gesture, a missing start, and gesture B with no key. The thoughts file then names gesture X
    // and setting "Nothing", neither of which exists.
    WriteXml("bad.xml",
             "<gestures>"
             "<gesture name=\"A\" key=\"a\"><link name=\"Nowhere\"/><link name=\"B\"/>"
             "<link copy=\"Gone\"/><timer duration=\"0.1\" default=\"Nowhere\"/></gesture>"
             "<gesture name=\"B\"><link name=\"Nowhere\"/><link name=\"A\"/></gesture>"
             "<meta start=\"Missing\"/></gestures>");
    WriteXml("bad-thoughts.xml",
             "<Thoughts><Thought><Special><Boost name=\"X\" amount=\"1\"/>"
             "<WaitFor action=\"X\"/><ForceDo action=\"X\"/><SkipIf action=\"X\"/>"
             "<Setting name=\"Nothing\" to=\"1\"/></Special></Thought></Thoughts>");
    // Build does not throw on these faults; it collects them as problem texts.
    Build(u"./bad.xml", u"./bad-thoughts.xml");
    const auto& problems = control->GetProblems();
    // Counts the problems that contain the text and also name one of the two bad files.
    auto mentions = [&](std::u16string_view text)
    {
        int count = 0;
        for (const auto& problem : problems)
            count += problem.find(text) != std::u16string::npos &&
                     problem.find(u"./bad") != std::u16string::npos;
        return count;
    };
    // "Nowhere" is named by links in both A and B, yet it is reported once.
    EXPECT_EQ(mentions(u"a link names no gesture: \u00ABNowhere\u00BB"), 1);
    EXPECT_EQ(mentions(u"a timer default names no gesture"), 1);
    EXPECT_EQ(mentions(u"\u00ABGone\u00BB"), 1);
    EXPECT_EQ(mentions(u"\u00ABMissing\u00BB"), 1);
    EXPECT_EQ(mentions(u"\u00ABB\u00BB has no key"), 1);
    EXPECT_EQ(mentions(u"\u00ABNothing\u00BB"), 1);
    // One report each for boost, wait-for, force-do and skip-if, since each kind is reported
    // separately.
    EXPECT_EQ(mentions(u"\u00ABX\u00BB"), 4); // boost, wait-for, force-do, skip-if
    EXPECT_EQ(LinkNames(Named(u"A")), std::vector<std::u16string>{u"B"});
    EXPECT_EQ(Named(u"A").timerDefault, nullptr);
    // Key code 0 is the same "no key" value GestureKeyCode gives.
    EXPECT_EQ(Named(u"B").keyCode, 0);
    // The start falls back to the first gesture; a timer with nowhere to go holds
    // nothing up: the character stays and its links open again.
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"A"));
    control->SetStartPending();
    // A's timer has no usable default and no pending choice, so it expires without moving the
    // character. The thought's specials all named nothing, so it passes at once.
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.1f);
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"A"));
    EXPECT_TRUE(control->HasFinishedThoughts()); // the thought waited for nothing
}

TEST_F(ControlTest, ATimerRunningOutWithNoPendingGestureLeavesTheChoiceOpen)
{
    WriteXml("t2.xml",
             "<gestures><gesture name=\"A\" key=\"a\"><link name=\"B\"/></gesture>"
             "<gesture name=\"B\" key=\"b\"><link name=\"A\"/><timer duration=\"0.2\"/></gesture>"
             "<meta start=\"A\"/></gestures>");
    Build(u"./t2.xml", u"./t.xml");
    Frame(0.1f, {Key('b')});
    ASSERT_EQ(control->GetCurrentGesture(), &Named(u"B"));
    // B's timer has no default, so entering it leaves nothing pending.
    EXPECT_EQ(control->GetPendingGesture(), nullptr);
    // After 0.4 s the 0.2 s timer is gone. The character stays in B and its link to A works again.
    for (int frame = 0; frame < 4; ++frame)
        Frame(0.1f);
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"B"));
    Frame(0.1f, {Key('a')});
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"A"));
}

TEST_F(ControlTest, AVoiceLineThatFailsIsShownForAReadingTimeAndPassed)
{
    // Two ways a voice line can fail: the buffer reports failure, or the request returns no buffer
    // at all.
    for (bool missing : {false, true})
    {
        output = RecordingOutput();
        output.missingSounds = missing;
        Build();
        control->SetStartPending();
        // These two frames pass silent thoughts 0 and 1.
        Frame(0.1f);
        Frame(0.1f);
        for (int frame = 0; frame < 6; ++frame)
            Frame(0.1f); // the pause
        if (!missing)
            output.sounds[u"./voice/one.ogg"]->failed = true;
        Frame(0.1f);
        auto pushed = output.TriggersNamed("PushSubtitle");
        ASSERT_EQ(pushed.size(), 1u);
        EXPECT_EQ(pushed[0].values, u"Text:The kitchen is quiet.");
        EXPECT_TRUE(output.played.empty());
        // The reading time uses 21, the character count of "The kitchen is quiet.", and adds the
        // base time and the tail.
        float reading = CharacterControl::ReadingBase + CharacterControl::LineTail +
                        CharacterControl::ReadingSecondsPerCharacter * 21;
        // Enough 0.1 s frames to cover the reading time, plus one. The loop stops as soon as the
        // thought advances.
        int frames = int(std::ceil(reading / 0.1f)) + 1;
        for (int frame = 0; frame < frames && control->GetCurrentThought() == 2; ++frame)
            Frame(0.1f);
        EXPECT_EQ(control->GetCurrentThought(), 3) << missing;
        EXPECT_EQ(output.TriggersNamed("PushSubtitle").size(), 1u);
    }
}

// A thought that waits for a gesture starts its pause and line once the gesture is
// current and then finishes them, even when the gesture ends first (a timed one) and
// can never be done again (its story variable closed it): the story goes on.
TEST_F(ControlTest, AThoughtWhoseGestureWasCurrentFinishesAfterTheGestureEnds)
{
    // Stub opens only while "lit" is 1, and entering it sets "lit" to 2, so it can be done once.
    // Its 1 s timer returns to Sit.
    WriteXml("once.xml", "<gestures>"
                         "<gesture name=\"Sit\" key=\"s\"><link name=\"Stub\"/></gesture>"
                         "<gesture name=\"Stub\" key=\"x\"><variable name=\"lit\" equals=\"1\"/>"
                         "<variable name=\"lit\" set=\"2\"/><link name=\"Sit\"/>"
                         "<timer duration=\"1\" default=\"Sit\"/></gesture>"
                         "<meta start=\"Sit\"/></gestures>");
    // Thought 0 opens Stub by setting "lit". Thought 1 waits for Stub before its 0.5 s pause and
    // line, and thought 2 follows.
    WriteXml("wait.xml", "<Thoughts>"
                         "<Thought><Special><Variable name=\"lit\" to=\"1\"/></Special></Thought>"
                         "<Thought><Pause time=\"0.5\"/><Sound file=\"./line.ogg\" subtitle=\"There.\"/>"
                         "<Special><WaitFor action=\"Stub\"/></Special></Thought>"
                         "<Thought><Sound file=\"./next.ogg\" subtitle=\"Next.\"/></Thought></Thoughts>");
    Build(u"./once.xml", u"./wait.xml");
    control->SetStartPending();
    // Thought 0 passes at once, and thought 1 then waits with no line, since Stub has not been
    // entered.
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.1f);
    EXPECT_EQ(control->GetCurrentThought(), 1);
    EXPECT_TRUE(output.TriggersNamed("PushSubtitle").empty()) << "the line waits for its gesture";
    Frame(0.1f, {Key('x')});
    ASSERT_EQ(control->GetCurrentGesture(), &Named(u"Stub"));
    // The line now lasts 2 s, so the thought needs 0.5 + 2 + 1 = 3.5 s. The loop caps at 4 s.
    output.sounds[u"./line.ogg"]->loaded = true;
    output.sounds[u"./line.ogg"]->length = 2.0f;
    // The pause, the 2 s line and its second of tail outlast the 1 s gesture, after
    // which "Stub" is closed for good.
    for (int frame = 0; frame < 40 && control->GetCurrentThought() == 1; ++frame)
        Frame(0.1f);
    // The timer sent the character back to Sit, "lit" is now 2 so Stub stays closed, and the
    // thought still finished.
    EXPECT_EQ(control->GetCurrentGesture(), &Named(u"Sit"));
    EXPECT_FALSE(Named(u"Stub").available);
    EXPECT_EQ(control->GetCurrentThought(), 2);
    EXPECT_EQ(output.TriggersNamed("PushSubtitle").size(), 1u);
}

} // namespace
} // namespace Korvane::Tests
