// Aurel's evening played by the game's own character mind on the shipped movements and
// thoughts, started at each chapter as the main menu starts it: the player presses the
// keys that lead to each gesture a thought waits for, and every chapter must lead on to
// the next one (the last to "Preload" and then "Exit" to the menu manager) without
// leaving the player stuck. Every trigger the evening sends reaches an entity of the
// game's kitchen scene. The voice lines last as long as the shipped ones.

#include "core/strings/String.h"
#include "game/control/CharacterControl.h"
#include "game/control/MovementsFile.h"
#include "game/control/ThoughtsFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlAttribute.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"
#include "platform/audio/SoundParcer.h"
#include "tests/game/control/ControlTestSupport.h"

#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace
{

namespace fs = std::filesystem;
using Corvel::Worlds::CharacterControl;
using Corvel::Worlds::Gesture;
using Corvel::Worlds::VariableRule;
using Korvane::Strings::ToUtf8;
using Variables = std::map<std::string, std::int32_t>;

// The order must match the thoughts that open each chapter in the thoughts file, which the chapter
// test asserts before it plays.
const std::vector<std::u16string> Chapters{u"Start", u"Clock", u"Bread", u"Soup", u"Cigarette"};
// At 0.1 s per frame, MostFrames comes to 20 * 60 / 0.1 = 12000 frames per chapter.
constexpr float FrameSeconds = 0.1f;
// An evening's chapter takes a few minutes; twenty of simulated time is plenty.
constexpr int MostFrames = int(20 * 60 / FrameSeconds);

// A gesture is open when none of its rules fails; a variable never set counts as 0. Set rules are
// never tested here. For example, LargerThan 2 fails for a value of 2 and passes for 3.
bool Available(const Gesture& gesture, const Variables& variables)
{
    for (const VariableRule& rule : gesture.variableRules)
    {
        auto found = variables.find(rule.name);
        std::int32_t value = found == variables.end() ? 0 : found->second;
        if ((rule.operation == VariableRule::Equals && value != rule.value) ||
            (rule.operation == VariableRule::LargerThan && value <= rule.value) ||
            (rule.operation == VariableRule::SmallerThan && value >= rule.value) ||
            (rule.operation == VariableRule::NotEquals && value == rule.value))
            return false;
    }
    return true;
}

// Applies the Set rules of a gesture in their order, so a later Set of the same name wins; the
// search uses this to predict the variables after a move.
void Enter(const Gesture& gesture, Variables& variables)
{
    for (const VariableRule& rule : gesture.variableRules)
        if (rule.operation == VariableRule::Set)
            variables[rule.name] = rule.value;
}

class StoryPlaythrough : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Relative "./data/..." paths only resolve from the game folder, so the test runs there
        // and TearDown goes back to the saved folder.
        previous = fs::current_path();
        fs::current_path(fs::path(CORVELLE_BINARY_DIR) / "game");
        ReadSceneEntities();
    }
    void TearDown() override
    {
        control.reset();
        fs::current_path(previous);
    }

    // Collects the id attribute of each element child of the kitchen scene's Entities list and
    // skips text nodes; the trigger check at the end of the chapter test compares against this
    // set.
    void ReadSceneEntities()
    {
        auto file = files.Open(u"./data/kitchen/Kitchen.xml", Korvane::IO::OpenFlags::Read);
        Korvane::IO::XmlDocument scene(*file);
        const Korvane::IO::XmlNode* list = scene.GetRootElement()->Find(u"Entities");
        ASSERT_NE(list, nullptr);
        for (const Korvane::IO::XmlNode* node = list->GetFirstChild(); node; node = node->GetNext())
            if (const std::u16string* id = node->GetTextView() ? nullptr : node->GetAttribute(u"id"))
                sceneEntities.insert(*id);
    }

    // The thoughts are built after the gestures and EnterStart, so that each thought's waitFor can
    // point at a Gesture that already exists. SetStartPending lets the first Update start at the
    // chapter named in its Frame.
    void Build()
    {
        control = std::make_unique<CharacterControl>(output);
        const std::u16string movements = u"./data/kitchen/aurel/AurelMovements.xml";
        const std::u16string thoughts = u"./data/kitchen/aurel/AurelThoughts.xml";
        control->BuildGestures(Corvel::Worlds::MovementsFile::Load(files, movements), movements);
        control->EnterStart();
        control->BuildThoughts(Corvel::Worlds::ThoughtsFile::Load(files, thoughts), thoughts);
        control->SetSubtitlesEntity(u"subtitles");
        control->SetStartPending();
        // Any problem the mind reports while loading fails the test, and the message shows the
        // first problem.
        ASSERT_TRUE(control->GetProblems().empty()) << ToUtf8(control->GetProblems().front());
    }

    // The length of a voice line as the engine decodes it.
    float VoiceSeconds(const std::u16string& path)
    {
        // Results are cached by path, so each voice file is opened once across all frames and
        // chapters of the test.
        auto found = voiceSeconds.find(path);
        if (found != voiceSeconds.end())
            return found->second;
        Korvane::Audio::SoundParcer reader(&files);
        reader.OpenPath(path);
        // GetBitsPerSample() / 8 is integer division. A 22050 Hz mono 16-bit file gives 22050 * 1
        // * 2 = 44100 bytes per second, so 88200 total bytes last 2 s.
        float bytesPerSecond = float(reader.GetSampleRate()) * float(reader.GetChannels()) *
                               float(reader.GetBitsPerSample() / 8);
        float seconds = float(reader.GetTotalBytes()) / bytesPerSecond;
        reader.Close();
        return voiceSeconds[path] = seconds;
    }

    // The story variables the gestures test or set, as the mind holds them now.
    Variables CurrentVariables()
    {
        // Reads every variable any gesture rule names, whether it is tested or set, so the search
        // starts from the mind's real story state.
        Variables variables;
        for (const auto& gesture : control->GetGestures())
            for (const VariableRule& rule : gesture->variableRules)
                variables[rule.name] = control->GetVariable(rule.name);
        return variables;
    }

    // The key to press now on the way to `goal` (0 while a timer carries Aurel on, or
    // when the goal is out of reach; `reachable` tells which).
    char16_t NextKey(Gesture* goal, bool& reachable)
    {
        // A breadth-first search over pairs of gesture and variables, starting at the current
        // gesture. Each step carries the key of its first move, so the key returned begins a route
        // with the fewest moves.
        struct Step
        {
            Gesture* gesture;
            Variables variables;
            char16_t firstKey;
        };
        Gesture* current = control->GetCurrentGesture();
        std::deque<Step> pending{{current, CurrentVariables(), 0}};
        // The variables are part of the state, so the same gesture reached with different story
        // values is explored again, and loops between gestures still end.
        std::set<std::pair<Gesture*, Variables>> seen{{current, pending.front().variables}};
        while (!pending.empty())
        {
            Step step = pending.front();
            pending.pop_front();
            // The goal is checked when a step is taken off the queue; if the current gesture is
            // already the goal, the result is reachable with key 0.
            if (step.gesture == goal)
            {
                reachable = true;
                return step.firstKey;
            }
            auto follow = [&](Gesture* next, bool byKey)
            {
                // Availability is tested with the variables from before the move; Enter then
                // applies the target's Set rules for the steps that follow.
                Variables variables = step.variables;
                Enter(*next, variables);
                if (!seen.insert({next, variables}).second)
                    return;
                char16_t key = step.firstKey;
                // A move out of the current gesture picks the key (or 0 for a timer move); deeper
                // moves keep the key their route began with.
                if (step.gesture == current)
                    key = byKey ? next->key : 0;
                pending.push_back({next, std::move(variables), key});
            };
            // Only links to gestures that have a key and whose rules hold can be taken by the
            // player.
            for (const auto& link : step.gesture->links)
                if (link.target && link.target->key && Available(*link.target, step.variables))
                    follow(link.target, true);
            // A timed gesture moves to its timer default without a key press, so a route that
            // begins this way returns 0 and the player waits.
            if (step.gesture->IsTimed() && step.gesture->timerDefault)
                follow(step.gesture->timerDefault, false);
        }
        // The queue ran dry: no key or timer route leads to the goal from here.
        reachable = false;
        return 0;
    }

    fs::path previous;
    Korvane::Core::VirtualFileMan files;
    Korvane::Tests::RecordingOutput output;
    std::unique_ptr<CharacterControl> control;
    // The entity ids of Kitchen.xml, read once in each SetUp.
    std::set<std::u16string> sceneEntities;
    // Voice file path mapped to its length in seconds, filled by VoiceSeconds.
    std::map<std::u16string, float> voiceSeconds;
};

TEST_F(StoryPlaythrough, EveryChapterLeadsToTheNextAndTheLastHandsOverToTheMenuManager)
{
    for (std::size_t chapter = 0; chapter < Chapters.size(); ++chapter)
    {
        SCOPED_TRACE("from chapter " + ToUtf8(Chapters[chapter]));
        // A fresh mind and an empty output for each chapter, so sounds and triggers of the
        // previous chapter are not counted.
        control.reset();
        output = {};
        Build();
        const auto& thoughts = control->GetThoughts();
        // The thoughts that carry a chapter name open the chapters; there must be exactly five, in
        // the order of Chapters.
        std::vector<std::int32_t> firsts;
        for (std::size_t i = 0; i < thoughts.size(); ++i)
            if (thoughts[i]->chapter)
                firsts.push_back(std::int32_t(i));
        ASSERT_EQ(firsts.size(), Chapters.size());
        for (std::size_t i = 0; i < Chapters.size(); ++i)
            ASSERT_EQ(*thoughts[firsts[i]]->chapter, Chapters[i]) << "chapters out of order";

        // The last chapter has no next opening thought, so it arrives when an "Exit" trigger is
        // sent.
        bool last = chapter + 1 == Chapters.size();
        bool arrived = false;
        std::vector<std::int32_t> visited;
        std::u16string history; // the gestures Aurel went through, for the reports
        for (int frame = 0; frame < MostFrames && !arrived; ++frame)
        {
            // Marks each sound the mind asked for as loaded, with the length of the shipped file,
            // so a line lasts as long as the real voice.
            for (auto& [path, sound] : output.sounds)
            {
                sound->loaded = true;
                sound->length = VoiceSeconds(path);
            }
            std::vector<Korvane::Input::KeyRecord> keys;
            std::int32_t index = control->GetCurrentThought();
            if (index >= 0 && index < std::int32_t(thoughts.size()))
            {
                // Records each thought once as the mind enters it, however many frames it stays.
                if (visited.empty() || visited.back() != index)
                    visited.push_back(index);
                Gesture* goal = thoughts[index]->waitFor;
                // A key is sought only while the thought waits for a gesture and the mind is
                // waiting; otherwise no key is pressed this frame.
                if (goal && control->IsWaiting())
                {
                    bool reachable = false;
                    char16_t key = NextKey(goal, reachable);
                    ASSERT_TRUE(reachable) << "thought " << index << " waits for " << ToUtf8(goal->name)
                                           << ", out of reach from " << ToUtf8(control->GetCurrentGesture()->name)
                                           << " after " << ToUtf8(history);
                    if (key)
                        keys.push_back({Corvel::Worlds::GestureKeyCode(key), Korvane::Input::KeyState::Pressed, nullptr});
                }
            }
            CharacterControl::Frame step;
            step.seconds = FrameSeconds;
            // The value is rounded to the nearest millisecond: 0.1 * 1000 + 0.5 = 100.5 truncates
            // to 100.
            step.milliseconds = std::int32_t(FrameSeconds * 1000.0f + 0.5f);
            step.keys = &keys;
            step.subtitleMode = true;
            step.startChapter = Chapters[chapter];
            control->Update(step);
            // Appends the gesture name only when it changed since the last frame, for the failure
            // messages.
            if (!history.ends_with(control->GetCurrentGesture()->name))
                history += u" " + control->GetCurrentGesture()->name;
            if (last)
                arrived = !output.TriggersNamed("Exit").empty();
            else
                arrived = control->GetCurrentThought() >= firsts[chapter + 1];
        }
        ASSERT_TRUE(arrived) << "stuck at thought " << control->GetCurrentThought() << " with "
                             << ToUtf8(control->GetCurrentGesture()->name);
        ASSERT_FALSE(visited.empty());
        EXPECT_EQ(visited.front(), firsts[chapter]) << "the chapter's first thought was not where it began";
        if (!last)
            EXPECT_EQ(control->GetCurrentThought(), firsts[chapter + 1]) << "the next chapter's first thought was skipped";
        else
        {
            // Finds the first "Preload" and the first "Exit", with triggers.size() meaning "not
            // sent". A missing Preload leaves it at size, which is never less than exit, so the
            // check fails.
            std::size_t preload = output.triggers.size(), exit = output.triggers.size();
            for (std::size_t i = 0; i < output.triggers.size(); ++i)
            {
                if (output.triggers[i].trigger == "Preload" && preload == output.triggers.size())
                    preload = i;
                if (output.triggers[i].trigger == "Exit" && exit == output.triggers.size())
                    exit = i;
            }
            EXPECT_LT(preload, exit) << "\"Preload\" must come before \"Exit\"";
        }
        // Each thought the chapter passed was heard: a line with its subtitle.
        EXPECT_EQ(output.TriggersNamed("PushSubtitle").size(), visited.size());
        // Checks every trigger of this chapter, on every frame, against the kitchen's entity ids.
        for (const Korvane::Tests::SentTrigger& trigger : output.triggers)
            EXPECT_TRUE(sceneEntities.count(trigger.entity))
                << trigger.trigger << " goes to " << ToUtf8(trigger.entity) << ", which the kitchen lacks";
    }
}

} // namespace
