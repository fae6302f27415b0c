/*
 * Shared fixture for the control tests. SetUp copies the two fixture files into the scratch folder
 * as m.xml and t.xml. Build makes a fresh CharacterControl over the one RecordingOutput, and Frame
 * drives it one Update at a time. Everything the control does to the scene lands in
 * RecordingOutput's vectors and sound map, where tests read it back in call order. Tests make a
 * line audible or failed by setting flags on the TestSound the control requested, between frames.
 */
#pragma once
// Shared pieces of the player-control tests: the small fixture files copied into a
// scratch folder, a character mind built from them, and an output that records what the
// character does to the scene (animations, triggers, voice) with sound buffers whose
// load state the test sets.

#include "core/Root.h"
#include "core/strings/String.h"
#include "game/control/CharacterControl.h"
#include "game/control/MovementsFile.h"
#include "game/control/ThoughtsFile.h"
#include "io/VirtualFileMan.h"
#include "tests/io/IoTestSupport.h"
#include "toolbox/entities/interfaces/ISoundBuffer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Korvane::Tests
{

using Corvel::Worlds::CharacterControl;
using Corvel::Worlds::Gesture;

// Reads a fixture from the source tree byte for byte. If the file cannot be opened, the stream
// reads nothing and an empty string comes back.
inline std::string FixtureText(const std::string& name)
{
    std::ifstream in(std::string(CORVELLE_SOURCE_DIR) + "/tests/game/control/fixtures/" + name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A voice line's sound whose state the test decides.
class TestSound : public Toolbox::Entities::Interfaces::ISoundBuffer
{
public:
    bool IsStreamed() override { return false; }
    Korvane::Audio::IBuffer* GetBuffer() override { return nullptr; }
    float GetLength() override { return length; }
    bool IsLoaded() override { return loaded; }
    bool IsUnloaded() override { return !loaded; }
    bool HasFailed() override { return failed; }
    Korvane::Resources::Resource* GetResource() override { return nullptr; }
    // Every acquire counts, whatever the flag.
    void Acquire(bool) override { ++references; }
    void Release() override { --references; }

    float length = 0.5f;
    bool loaded = false;
    bool failed = false;
    // Starts at 1 for the reference RequestSound hands out when it creates the sound. Later
    // requests for the same path add one more.
    int references = 1;
};

// One SendTrigger call, copied into owned strings because the views passed in are only guaranteed
// for the call.
struct SentTrigger
{
    std::u16string entity;
    std::string trigger;
    std::u16string values;
};

class RecordingOutput : public CharacterControl::Output
{
public:
    using ISoundBuffer = CharacterControl::ISoundBuffer;

    void CrossFadeCharacter(Gesture& gesture, float seconds) override
    {
        characterFades.push_back({gesture.name, seconds});
    }
    void CrossFadeExtra(Corvel::Worlds::GestureExtra& extra, bool after, float seconds) override
    {
        // Records the path the extra fades to: afterPath when a gesture is left, its own animation
        // when one is entered.
        extraFades.push_back({(after ? extra.afterPath : extra.animationPath), seconds});
    }
    void SendTrigger(std::u16string_view entity, std::string_view trigger,
                     std::u16string_view values) override
    {
        triggers.push_back({std::u16string(entity), std::string(trigger), std::u16string(values)});
    }
    ISoundBuffer* RequestSound(std::u16string_view path) override
    {
        requested.push_back(std::u16string(path));
        // Simulates a voice file that cannot be requested at all.
        if (missingSounds)
            return nullptr;
        // One TestSound per path lives in the map, so tests can reach it by path to mark it loaded
        // or failed.
        std::unique_ptr<TestSound>& sound = sounds[std::u16string(path)];
        if (!sound)
            sound = std::make_unique<TestSound>();
        else
            ++sound->references;
        return sound.get();
    }
    void PlayVoice(ISoundBuffer* sound) override { played.push_back(sound); }

    // Returns the sends of one trigger name, in the order they were sent.
    std::vector<SentTrigger> TriggersNamed(std::string_view name) const
    {
        std::vector<SentTrigger> found;
        for (const SentTrigger& trigger : triggers)
            if (trigger.trigger == name)
                found.push_back(trigger);
        return found;
    }

    std::vector<std::pair<std::u16string, float>> characterFades;
    std::vector<std::pair<std::u16string, float>> extraFades;
    std::vector<SentTrigger> triggers;
    std::vector<std::u16string> requested;
    std::vector<ISoundBuffer*> played;
    // Owns the sounds whose pointers the control holds. They live until the recorder is replaced.
    std::map<std::u16string, std::unique_ptr<TestSound>> sounds;
    bool missingSounds = false;
};

class ControlTest : public ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        WriteHostFile("m.xml", FixtureText("small.movements.xml"));
        WriteHostFile("t.xml", FixtureText("small.thoughts.xml"));
    }

    // An XML file with the declaration line the reader expects.
    static void WriteXml(const std::string& path, const std::string& body)
    {
        WriteHostFile(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body);
    }

    // Builds the mind from the scratch folder's files, entering the start gesture.
    void Build(const std::u16string& movements = u"./m.xml",
               const std::u16string& thoughts = u"./t.xml")
    {
        // The control keeps the recorder by reference. Tests therefore reset it by assignment,
        // never by making a new object.
        control = std::make_unique<CharacterControl>(output);
        control->BuildGestures(Corvel::Worlds::MovementsFile::Load(files, movements), movements);
        // Steps run in this order: gestures built, start entered (recording its fade), then
        // thoughts, then the subtitles entity.
        control->EnterStart();
        control->BuildThoughts(Corvel::Worlds::ThoughtsFile::Load(files, thoughts), thoughts);
        control->SetSubtitlesEntity(u"subtitles");
    }

    // One frame of `seconds` with the keys (code, state) down in it.
    void Frame(float seconds, std::vector<Input::KeyRecord> keys = {},
               std::optional<std::u16string> chapter = std::nullopt)
    {
        CharacterControl::Frame frame;
        frame.seconds = seconds;
        // Rounds to the nearest millisecond: 0.1 s gives 100 and 0.125 s gives 125.
        frame.milliseconds = std::int32_t(seconds * 1000.0f + 0.5f);
        // Points at the local key list, which is valid only during this Update call.
        frame.keys = &keys;
        frame.subtitleMode = subtitleMode;
        frame.startChapter = std::move(chapter);
        control->Update(frame);
    }

    Gesture& Named(std::u16string_view name)
    {
        Gesture* gesture = control->FindGesture(name);
        EXPECT_NE(gesture, nullptr) << Strings::ToUtf8(name);
        return *gesture;
    }

    static Input::KeyRecord Key(char letter, std::uint8_t state = Input::KeyState::Pressed)
    {
        // Builds a key record with the gesture key code and the given state, and a null third
        // field.
        return {Corvel::Worlds::GestureKeyCode(char16_t(letter)), state, nullptr};
    }

    Core::VirtualFileMan files;
    RecordingOutput output;
    std::unique_ptr<CharacterControl> control;
    // Copied into every frame. Flipping it between frames is how tests change the subtitle mode.
    bool subtitleMode = true;
};

} // namespace Korvane::Tests
