#pragma once
// The mind of a controlled character, apart from the scene: the gesture graph the player
// steers through, the longing for each gesture (desire, from tiredness, boost, the
// links' weights and the character-wide switch energy), timed gestures, story variables
// that open and close gestures, and the thought sequence with its pauses, voice lines
// and specials. Everything it does to the world goes through `Output`, so the character
// entity plays animations, sounds and triggers, and tests watch the same calls.
//
// Decay: a rate r applies the factor f(r) = spow(1 − r, dt) per frame of dt seconds,
// with spow(b, t) = sign(b) × |b|^t; a frame of no time changes nothing.
//
// Faults of data never reach the graph: a name that finds no gesture (a link, a copy, a
// timer default, the start, a boost, skip-if, wait-for, force-do) and a gesture without
// a key are reported once, with the file, and ignored; no null gesture is ever entered.
// The thought sequence stops after its last thought, also when a skip-if chain runs
// past it, and the character goes on idling. A voice line whose sound fails to load is
// not waited for: its subtitle shows for a reading time and the sequence moves on.
// A thought's wait-for gesture holds back its pause and line until the gesture is
// current; from then on they run to their end whatever the character does next, since a timed
// gesture may end before the line does, and one that cannot be done twice (a window
// opened, a cigarette pressed out) would otherwise stop the story for good.
//
// One thread: the frame task of the character's world.

#include "game/control/Gestures.h"
#include "platform/input/KeyRecord.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Corvel::Worlds
{

struct MovementsFile;
struct ThoughtsFile;

class CharacterControl
{
public:
    using ISoundBuffer = Toolbox::Entities::Interfaces::ISoundBuffer;
    using Animation = Toolbox::Entities::Base::Animation;

    // Seconds added to a voice line's length before the next thought.
    static constexpr float LineTail = 1.0f;
    // A failed line's subtitle shows this long plus ReadingSecondsPerCharacter for each
    // of its characters (and LineTail).
    static constexpr float ReadingBase = 1.5f;
    static constexpr float ReadingSecondsPerCharacter = 0.06f;
    // What unused links win back of their lost weight at every switch.
    static constexpr float LinkRecovery = 0.15f;

    class Output
    {
    public:
        using ISoundBuffer = Toolbox::Entities::Interfaces::ISoundBuffer;

        virtual ~Output() = default;
        // The character's own "Base" track cross-fades to the gesture's animation.
        virtual void CrossFadeCharacter(Gesture& gesture, float seconds) = 0;
        // The extra's entity cross-fades to the extra's animation, or with `after` to the
        // animation it takes when its gesture is left.
        virtual void CrossFadeExtra(GestureExtra& extra, bool after, float seconds) = 0;
        // A trigger to the named entity of the scene, at once.
        virtual void SendTrigger(std::u16string_view entityName, std::string_view triggerName,
                                 std::u16string_view values) = 0;
        // A reference on the sound of a voice line (null when there is no way to load it:
        // the line counts as failed).
        virtual ISoundBuffer* RequestSound(std::u16string_view path) = 0;
        // The voice plays the line once.
        virtual void PlayVoice(ISoundBuffer* sound) = 0;
    };

    struct Frame
    {
        float seconds = 0.0f;
        std::int32_t milliseconds = 0;
        // The frame's key snapshot (virtual-key code, state); null for none.
        const std::vector<Korvane::Input::KeyRecord>* keys = nullptr;
        // The profile's subtitle mode.
        bool subtitleMode = false;
        // The profile's chosen start chapter (read when the sequence starts).
        std::optional<std::u16string> startChapter;
    };

    struct Tunings
    {
        float elementTiring = 0.0f;
        float elementRecover = 0.0f;
        float switchTiring = 1.0f;
        float switchRecover = 0.0f;
        float repeatTiring = 1.0f;
        float animationSwitchSpeed = 0.95f;
    };

    explicit CharacterControl(Output& output);
    ~CharacterControl();
    CharacterControl(const CharacterControl&) = delete;
    CharacterControl& operator=(const CharacterControl&) = delete;

    // Creates the gestures in file order, their links (copies followed through chains)
    // and timers, and takes the meta values; `path` names the file in reports. The start
    // gesture is entered later, by EnterStart, once its resources have been requested.
    void BuildGestures(const MovementsFile& movements, std::u16string_view path);
    // The start gesture (the first gesture when "start" names none) becomes current
    // through SwitchTo without force.
    void EnterStart();
    void BuildThoughts(const ThoughtsFile& thoughts, std::u16string_view path);
    // The subtitles entity that receives the subtitle triggers.
    void SetSubtitlesEntity(std::u16string name) { subtitlesEntity = std::move(name); }
    // The next Update starts the thought sequence at the profile's chapter.
    void SetStartPending() { startPending = true; }

    void Update(const Frame& frame);
    void SwitchTo(Gesture* gesture, bool forced);
    void StartThought(std::int32_t index);
    void UpdateAvailability();
    // Releases the current thought's sound and forgets every thought's.
    void ReleaseSounds();

    // The story variable of that name (created with 0 when it is read first). Names are
    // cut to the length of a settings path segment and used as one name, never as a path.
    std::int32_t GetVariable(std::string_view name);
    void SetVariable(std::string_view name, std::int32_t value);
    const Korvane::Collections::KeyValues& GetVariables() const { return *variables; }

    Gesture* FindGesture(std::u16string_view name) const;
    const std::vector<std::unique_ptr<Gesture>>& GetGestures() const { return gestures; }
    const std::vector<std::unique_ptr<Thought>>& GetThoughts() const { return thoughts; }
    Gesture* GetCurrentGesture() const { return current; }
    Gesture* GetPendingGesture() const { return pending; }
    std::int32_t GetCurrentThought() const { return currentThought; }
    // True once the sequence has run past its last thought.
    bool HasFinishedThoughts() const;
    float GetPauseRemaining() const { return pauseRemaining; }
    float GetVoiceTime() const { return voiceTime; }
    // The current thought waits for its gesture, which has not been current yet.
    bool IsWaiting() const;
    float GetSwitchEnergy() const { return switchEnergy; }
    bool AreSubtitlesHidden() const { return subtitlesHidden; }
    Tunings& GetTunings() { return tunings; }
    float GetBaseSpeed() const { return baseSpeed; }
    float GetSpeedMultiply() const { return speedMultiply; }
    const std::u16string& GetIconMaterial() const { return iconMaterial; }
    const std::u16string& GetIconShadowMaterial() const { return iconShadowMaterial; }
    float GetIconCellSize() const { return iconCellSize; }
    // Every problem reported while building, once each.
    const std::vector<std::u16string>& GetProblems() const { return problems; }
    // True when `gesture` is a link target of the current gesture.
    bool IsLinkTarget(const Gesture* gesture) const;

private:
    Gesture* Resolve(std::u16string_view name, std::u16string_view what, std::u16string_view path);
    void Report(std::u16string text);
    void RunTriggers(std::vector<TimedTrigger>& triggers, float seconds);
    void AdvanceThought(const Frame& frame);
    float Factor(float rate, float seconds) const;

    Output& output;
    std::vector<std::unique_ptr<Gesture>> gestures;
    std::vector<std::unique_ptr<Thought>> thoughts;
    std::unique_ptr<Korvane::Collections::KeyValues> variables;
    std::vector<std::u16string> problems;
    std::optional<std::u16string> startName;
    std::u16string movementsPath;
    std::u16string subtitlesEntity;
    std::u16string iconMaterial;
    std::u16string iconShadowMaterial;
    float iconCellSize = 1.0f;
    Tunings tunings;
    float switchEnergy = 1.0f;
    float baseSpeed = 0.0f;
    float speedMultiply = 0.0f;
    bool subtitlesHidden = false;
    bool startPending = false;
    std::int32_t currentThought = -1;
    float pauseRemaining = 0.0f;
    float voiceTime = -1.0f;
    // The current thought's wait-for gesture has been current: its pause and line run on.
    bool waitMet = false;
    Gesture* current = nullptr;
    Gesture* pending = nullptr;
};

} // namespace Corvel::Worlds
