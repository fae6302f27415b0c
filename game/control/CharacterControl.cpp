/*
 * Drives a character through a graph of gestures and a scripted sequence of thoughts.
 * BuildGestures turns movement descriptions into gestures with resolved links, timers and copied
 * links, and EnterStart switches to the start gesture. BuildThoughts then resolves each thought's
 * gesture references against those gestures, so it must come after BuildGestures. Once per frame,
 * Update starts a pending sequence, runs triggers, advances the current thought through sound
 * loading, wait-for, pause and voice length, counts down timers and lets a pressed key switch to
 * an available linked gesture. Variables live in one KeyValues tree that gesture rules and thought
 * assignments share, and names that resolve to no gesture are reported once and dropped.
 */
#include "game/control/CharacterControl.h"

#include "core/collections/KeyValues.h"
#include "core/strings/String.h"
#include "game/control/MovementsFile.h"
#include "game/control/ThoughtsFile.h"
#include "toolbox/entities/interfaces/ISoundBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Corvel::Worlds
{

using Korvane::Collections::KeyValues;
namespace KeyState = Korvane::Input::KeyState;

// Linear search returning the first link to target, or null; the copy pass uses it to keep targets
// unique within a gesture's links.
GestureLink* Gesture::FindLink(const Gesture* target)
{
    for (GestureLink& link : links)
        if (link.target == target)
            return &link;
    return nullptr;
}

namespace
{

// Four transition states count as a key going down; any other transition value counts as up and
// switches nothing.
bool IsKeyDown(std::uint8_t state)
{
    return state == KeyState::Pressed || state == KeyState::Clicked ||
           state == KeyState::Repressed || state == KeyState::ChangedDown;
}

TimedTrigger MakeTrigger(const TriggerDescription& description)
{
    TimedTrigger trigger;
    trigger.entityName = description.entityName;
    trigger.triggerName = description.triggerName;
    trigger.values = description.values;
    trigger.delay = description.delay;
    return trigger;
}

// Exact, case-sensitive match of a setting name; an unknown name gives nullopt, which
// BuildThoughts reports and drops.
std::optional<Tuning> FindTuning(std::u16string_view name)
{
    static constexpr std::pair<std::u16string_view, Tuning> names[] = {
        {u"ElementTiring", Tuning::ElementTiring},
        {u"ElementRecover", Tuning::ElementRecover},
        {u"SwitchTiring", Tuning::SwitchTiring},
        {u"SwitchRecover", Tuning::SwitchRecover},
        {u"RepeatTiring", Tuning::RepeatTiring},
        {u"AnimationSwitchSpeed", Tuning::AnimationSwitchSpeed},
    };
    for (const auto& [text, tuning] : names)
        if (text == name)
            return tuning;
    return std::nullopt;
}

} // namespace

CharacterControl::CharacterControl(Output& output)
    : output(output), variables(std::make_unique<KeyValues>("Variables"))
{
}

CharacterControl::~CharacterControl() = default;

// Each distinct message reaches stderr only once: a repeat, such as the same unresolved name in
// many thoughts or copy passes, is found by a linear search over problems and dropped.
void CharacterControl::Report(std::u16string text)
{
    if (std::find(problems.begin(), problems.end(), text) != problems.end())
        return;
    std::fprintf(stderr, "%s\n", Korvane::Strings::ToUtf8(text).c_str());
    problems.push_back(std::move(text));
}

// Gives the named gesture, or reports the file path, the kind of reference and the name and gives
// null, so callers skip the reference.
Gesture* CharacterControl::Resolve(std::u16string_view name, std::u16string_view what,
                                   std::u16string_view path)
{
    if (Gesture* gesture = FindGesture(name))
        return gesture;
    Report(u"\u00AB" + std::u16string(path) + u"\u00BB: " + std::u16string(what) +
           u" names no gesture: \u00AB" + std::u16string(name) + u"\u00BB; ignored.");
    return nullptr;
}

// With duplicate names the first gesture built wins.
Gesture* CharacterControl::FindGesture(std::u16string_view name) const
{
    for (const std::unique_ptr<Gesture>& gesture : gestures)
        if (gesture->name == name)
            return gesture.get();
    return nullptr;
}

void CharacterControl::BuildGestures(const MovementsFile& movements, std::u16string_view path)
{
    movementsPath = path;
    for (const GestureDescription& description : movements.gestures)
    {
        auto gesture = std::make_unique<Gesture>();
        gesture->name = description.name;
        // Only the first character of the key text becomes the gesture's key.
        if (description.key && !description.key->empty())
        {
            gesture->key = description.key->front();
            gesture->keyCode = GestureKeyCode(gesture->key);
        }
        else
            Report(u"\u00AB" + std::u16string(path) + u"\u00BB: the gesture \u00AB" +
                   description.name +
                   u"\u00BB has no key; only timers, ForceDo or the start reach it.");
        gesture->location = description.location;
        gesture->iconEntityName = description.iconEntityName;
        gesture->iconHelper = description.iconHelper;
        gesture->iconCell[0] = float(description.iconColumn);
        gesture->iconCell[1] = float(description.iconRow);
        for (const TriggerDescription& trigger : description.triggers)
            gesture->triggers.push_back(MakeTrigger(trigger));
        gesture->variableRules = description.variableRules;
        gesture->animationPath = description.animationPath;
        for (const ExtraDescription& extra : description.extras)
        {
            GestureExtra added;
            added.entityName = extra.entityName;
            added.animationPath = extra.animationPath;
            added.afterPath = extra.afterPath;
            gesture->extras.push_back(std::move(added));
        }
        gestures.push_back(std::move(gesture));
    }

    // Links and timers, once every gesture exists.
    for (std::size_t index = 0; index < gestures.size(); ++index)
    {
        // Indices line up because exactly one gesture was pushed per description, in order;
        // resolving only after all exist lets links name gestures declared later.
        const GestureDescription& description = movements.gestures[index];
        Gesture& gesture = *gestures[index];
        for (const std::u16string& name : description.links)
            if (Gesture* target = Resolve(name, u"a link", path))
                gesture.links.push_back({target, 1.0f});
        gesture.timerDuration = description.timerDuration;
        // An unresolved default leaves timerDefault null, so the timer then has no automatic
        // destination.
        if (description.timerDefault)
            gesture.timerDefault = Resolve(*description.timerDefault, u"a timer default", path);
    }

    // Copies take over the links of the named gesture, including those it copied itself:
    // repeat until a whole pass adds nothing.
    bool added = true;
    // Repeating to a fixed point handles chains: if C copies A and A copies B, a pass may give C
    // A's links before A has taken B's, and a further pass passes them on. Each pass either adds a
    // target not yet linked or ends the loop, so it stops.
    while (added)
    {
        added = false;
        for (std::size_t index = 0; index < gestures.size(); ++index)
        {
            Gesture& gesture = *gestures[index];
            for (const std::u16string& name : movements.gestures[index].copies)
            {
                Gesture* source = Resolve(name, u"a link copy", path);
                if (!source)
                    continue;
                // Indexing instead of a range-for keeps the loop valid even when source is the
                // gesture whose vector is being appended to.
                for (std::size_t link = 0; link < source->links.size(); ++link)
                {
                    Gesture* target = source->links[link].target;
                    if (gesture.FindLink(target))
                        continue;
                    gesture.links.push_back({target, 1.0f});
                    added = true;
                }
            }
        }
    }

    startName = movements.start;
    iconMaterial = movements.iconMaterial;
    iconShadowMaterial = movements.iconShadowMaterial;
    // E.g. an icon scale of 4 gives a cell size of 0.25.
    iconCellSize = 1.0f / movements.iconScale;
    baseSpeed = movements.baseSpeed;
    speedMultiply = movements.speedMultiply;
}

void CharacterControl::EnterStart()
{
    Gesture* start = nullptr;
    if (startName)
        start = Resolve(*startName, u"\u00ABstart\u00BB", movementsPath);
    else
        Report(u"\u00AB" + movementsPath + u"\u00BB names no start gesture.");
    // A missing or unresolved start falls back to the first built gesture; with no gestures
    // SwitchTo gets null and does nothing.
    if (!start && !gestures.empty())
        start = gestures.front().get();
    // Unforced: on a first call there is no current gesture whose timer could defer the switch.
    SwitchTo(start, false);
}

// Boosts, SkipIf, WaitFor and ForceDo are looked up by name, so the gestures must already be
// built; unresolved ones are dropped, leaving WaitFor or ForceDo null.
void CharacterControl::BuildThoughts(const ThoughtsFile& file, std::u16string_view path)
{
    for (const ThoughtDescription& description : file.thoughts)
    {
        auto thought = std::make_unique<Thought>();
        thought->pause = description.pause;
        thought->soundPath = description.soundPath;
        thought->subtitle = description.subtitle;
        thought->chapter = description.chapter;
        thought->assignments = description.assignments;
        for (const ThoughtDescription::Setting& setting : description.settings)
        {
            if (std::optional<Tuning> which = FindTuning(setting.name))
                thought->settings.push_back({*which, setting.value});
            else
                Report(u"\u00AB" + std::u16string(path) + u"\u00BB: unknown setting \u00AB" +
                       setting.name + u"\u00BB; ignored.");
        }
        for (const ThoughtDescription::Boost& boost : description.boosts)
            if (Gesture* gesture = Resolve(boost.gesture, u"a boost", path))
                thought->boosts.push_back({gesture, boost.amount});
        for (const TriggerDescription& trigger : description.triggers)
            thought->triggers.push_back(MakeTrigger(trigger));
        for (const std::u16string& name : description.skipIf)
            if (Gesture* gesture = Resolve(name, u"SkipIf", path))
                thought->skipIf.push_back(gesture);
        if (description.waitFor)
            thought->waitFor = Resolve(*description.waitFor, u"WaitFor", path);
        if (description.forceDo)
            thought->forceDo = Resolve(*description.forceDo, u"ForceDo", path);
        thoughts.push_back(std::move(thought));
    }
}

std::int32_t CharacterControl::GetVariable(std::string_view name)
{
    // Names are cut to the KeyValues segment limit so reads and writes agree; two names sharing
    // that prefix are the same variable.
    name = name.substr(0, KeyValues::MaxSegmentLength);
    for (KeyValues* variable = variables->FirstChild(); variable;
         variable = variable->NextSibling())
        if (variable->Name() == name)
            return variable->IntValue();
    // Reading an unknown variable creates it with 0, so a later lookup finds it.
    variables->AppendChild(new KeyValues(name, std::int32_t(0)));
    return 0;
}

void CharacterControl::SetVariable(std::string_view name, std::int32_t value)
{
    name = name.substr(0, KeyValues::MaxSegmentLength);
    for (KeyValues* variable = variables->FirstChild(); variable;
         variable = variable->NextSibling())
    {
        if (variable->Name() == name)
        {
            // The value is copied into the existing node, so the variable keeps its place in the
            // list.
            KeyValues replacement(name, value);
            variable->CopyValue(replacement);
            return;
        }
    }
    variables->AppendChild(new KeyValues(name, value));
}

// False without a current gesture; otherwise whether any link of the current gesture points to
// gesture.
bool CharacterControl::IsLinkTarget(const Gesture* gesture) const
{
    if (!current)
        return false;
    for (const GestureLink& link : current->links)
        if (link.target == gesture)
            return true;
    return false;
}

// Recomputes availability only for gestures linked from the current one; others keep their last
// value. A target is available when every comparison rule passes, e.g. a rule requiring v larger
// than 0 fails while v is unset (read as 0) and passes once v is 1.
void CharacterControl::UpdateAvailability()
{
    if (!current)
        return;
    for (GestureLink& link : current->links)
    {
        Gesture& target = *link.target;
        target.available = true;
        for (const VariableRule& rule : target.variableRules)
        {
            // Set rules are applied by SwitchTo on entering a gesture, not checked here.
            if (rule.operation == VariableRule::Set)
                continue;
            std::int32_t value = GetVariable(rule.name);
            bool passes = false;
            switch (rule.operation)
            {
            case VariableRule::Equals:
                passes = value == rule.value;
                break;
            case VariableRule::LargerThan:
                passes = value > rule.value;
                break;
            case VariableRule::SmallerThan:
                passes = value < rule.value;
                break;
            case VariableRule::NotEquals:
                passes = value != rule.value;
                break;
            case VariableRule::Set:
                break;
            }
            // The first failing rule decides; later rules are not read, so they create no
            // variables.
            if (!passes)
            {
                target.available = false;
                break;
            }
        }
    }
}

// Null is ignored. An unforced switch while the current timer still has at least 1 left only
// records gesture as pending; Update takes it once the timer runs out.
void CharacterControl::SwitchTo(Gesture* gesture, bool forced)
{
    if (!gesture)
        return;
    if (!forced && current && current->timerRemaining >= 1)
    {
        pending = gesture;
        return;
    }
    // Blend time is baseSpeed plus the distance between the two gestures' locations times
    // speedMultiply, e.g. 0.2 + 3 × 0.1 = 0.5.
    float blend = baseSpeed;
    if (current)
    {
        blend += Toolbox::Entities::Base::Vector3::Distance(current->location, gesture->location) *
                 speedMultiply;
        // The taken link tires by repeatTiring and may go negative (Update clamps it at 0); every
        // other link of the old gesture recovers a LinkRecovery share of its gap to 1.
        for (GestureLink& link : current->links)
        {
            if (link.target == gesture)
                link.weight -= tunings.repeatTiring;
            else
                link.weight += (1.0f - link.weight) * LinkRecovery;
        }
        // Extras with an after-animation fade with the leaving flag set.
        for (GestureExtra& extra : current->extras)
            if (!extra.afterPath.empty())
                output.CrossFadeExtra(extra, true, blend);
    }

    current = gesture;
    // Entering clears any boost thoughts gave this gesture and rearms its triggers.
    gesture->boost = 0.0f;
    for (TimedTrigger& trigger : gesture->triggers)
    {
        trigger.remaining = trigger.delay;
        trigger.fired = false;
    }
    // A gesture without an animation leaves the character's animation and extras as they are.
    if (!gesture->animationPath.empty())
    {
        output.CrossFadeCharacter(*gesture, blend);
        for (GestureExtra& extra : gesture->extras)
            output.CrossFadeExtra(extra, false, blend);
    }
    for (const VariableRule& rule : gesture->variableRules)
        if (rule.operation == VariableRule::Set)
            SetVariable(rule.name, rule.value);
    // Runs after the Set rules so the new links see the values this gesture just set.
    UpdateAvailability();
    gesture->timerRemaining = gesture->timerDuration;
    // Pending becomes the timer default, possibly null, replacing any earlier choice; a key press
    // during the timer overwrites it through the deferred branch above.
    pending = gesture->timerDefault;
    // The entered gesture's timer and this tiring apply even on forced switches.
    switchEnergy *= tunings.switchTiring;
}

// True once StartThought has moved past the last thought; with no thoughts that happens at the
// first start.
bool CharacterControl::HasFinishedThoughts() const
{
    return currentThought >= std::int32_t(thoughts.size());
}

void CharacterControl::StartThought(std::int32_t index)
{
    // Negative indices start from the first thought.
    index = std::max(index, 0);
    for (;; ++index)
    {
        if (currentThought >= 0 && currentThought < std::int32_t(thoughts.size()))
        {
            Thought& previous = *thoughts[std::size_t(currentThought)];
            if (previous.sound)
                previous.sound->Release();
            previous.sound = nullptr;
            previous.soundMissing = false;
        }
        // Per-thought state is reset on every step, including for thoughts that end up skipped.
        voiceTime = -1.0f;
        waitMet = false;
        pauseRemaining = 0.0f;
        // Running off the end parks currentThought at thoughts.size(), which Update and
        // AdvanceThought treat as out of sequence.
        if (index >= std::int32_t(thoughts.size()))
        {
            // The end of the sequence: nothing more is said; the gestures go on.
            currentThought = std::int32_t(thoughts.size());
            return;
        }
        currentThought = index;
        Thought& thought = *thoughts[std::size_t(index)];
        pauseRemaining = thought.pause;
        // A thought is skipped when its SkipIf lists the current gesture, e.g. starting at 2 with
        // thought 2 skipped lands on 3; without a current gesture nothing is skipped.
        if (!current || std::find(thought.skipIf.begin(), thought.skipIf.end(), current) ==
                            thought.skipIf.end())
            break;
    }

    Thought& thought = *thoughts[std::size_t(currentThought)];
    for (const Thought::Assignment& assignment : thought.assignments)
    {
        // Availability is recomputed after each assignment so link targets reflect the new values.
        SetVariable(assignment.name, assignment.value);
        UpdateAvailability();
    }
    // Boosts add up if a gesture is boosted again before it is entered.
    for (const Thought::Boost& boost : thought.boosts)
        boost.gesture->boost += boost.amount;
    for (TimedTrigger& trigger : thought.triggers)
    {
        trigger.remaining = trigger.delay;
        trigger.fired = false;
    }
    for (const Thought::Setting& setting : thought.settings)
    {
        switch (setting.which)
        {
        case Tuning::ElementTiring:
            tunings.elementTiring = setting.value;
            break;
        case Tuning::ElementRecover:
            tunings.elementRecover = setting.value;
            break;
        case Tuning::SwitchTiring:
            tunings.switchTiring = setting.value;
            break;
        case Tuning::SwitchRecover:
            tunings.switchRecover = setting.value;
            break;
        case Tuning::RepeatTiring:
            tunings.repeatTiring = setting.value;
            break;
        case Tuning::AnimationSwitchSpeed:
            tunings.animationSwitchSpeed = setting.value;
            break;
        }
    }
    // Forced, so it ignores a running timer; it comes after the settings so the switch already
    // uses the new repeat and switch tiring.
    if (thought.forceDo)
        SwitchTo(thought.forceDo, true);
}

// Clearing soundMissing lets a later AdvanceThought request the sound again.
void CharacterControl::ReleaseSounds()
{
    for (std::unique_ptr<Thought>& thought : thoughts)
    {
        if (thought->sound)
            thought->sound->Release();
        thought->sound = nullptr;
        thought->soundMissing = false;
    }
}

// The share left after seconds at a per-second rate: (1 − rate)^seconds with the sign of 1 − rate.
// E.g. rate 0.5 over 2 s gives 0.25, rate 1 gives 0, rate 1.5 over 2 s gives −0.25.
float CharacterControl::Factor(float rate, float seconds) const
{
    // Zero, negative or NaN seconds mean no change.
    if (!(seconds > 0.0f))
        return 1.0f;
    float base = 1.0f - rate;
    float magnitude = std::pow(std::fabs(base), seconds);
    return base < 0.0f ? -magnitude : (base > 0.0f ? magnitude : 0.0f);
}

// Each armed trigger counts down and fires once when its remaining time reaches zero or below; it
// stays fired until SwitchTo or StartThought rearms it.
void CharacterControl::RunTriggers(std::vector<TimedTrigger>& triggers, float seconds)
{
    for (TimedTrigger& trigger : triggers)
    {
        if (trigger.fired)
            continue;
        trigger.remaining -= seconds;
        if (trigger.remaining > 0.0f)
            continue;
        trigger.fired = true;
        output.SendTrigger(trigger.entityName, trigger.triggerName, trigger.values);
    }
}

// Once waitMet is set it stays false until the next thought.
bool CharacterControl::IsWaiting() const
{
    if (currentThought < 0 || currentThought >= std::int32_t(thoughts.size()) || waitMet)
        return false;
    const Gesture* goal = thoughts[std::size_t(currentThought)]->waitFor;
    return goal && goal != current;
}

// Expects currentThought to index a thought; Update only calls it in sequence.
void CharacterControl::AdvanceThought(const Frame& frame)
{
    Thought& thought = *thoughts[std::size_t(currentThought)];
    // The sound is requested on the first call, even while waiting; a null reply marks it missing
    // so it is not requested again.
    if (!thought.soundPath.empty() && !thought.sound && !thought.soundMissing)
    {
        thought.sound = output.RequestSound(thought.soundPath);
        thought.soundMissing = !thought.sound;
    }
    // waitMet latches, so leaving the WaitFor gesture afterwards does not hold the thought back.
    if (thought.waitFor && thought.waitFor != current && !waitMet)
        return;
    waitMet = true;
    // The pause counts only after the wait; the frame that runs it out still returns, so the
    // thought goes on next frame.
    if (pauseRemaining > 0.0f)
    {
        pauseRemaining -= frame.seconds;
        return;
    }
    // A thought without a voice line moves on straight after its pause.
    if (thought.soundPath.empty())
    {
        StartThought(currentThought + 1);
        return;
    }
    // While the sound is neither loaded nor failed, the thought waits.
    bool loaded = thought.sound && thought.sound->IsLoaded();
    bool failed = thought.soundMissing || (thought.sound && thought.sound->HasFailed());
    if (!loaded && !failed)
        return;
    // A negative voiceTime marks a line not yet begun: the voice plays if loaded and the subtitle
    // is pushed once.
    if (voiceTime < 0.0f)
    {
        if (loaded)
            output.PlayVoice(thought.sound);
        output.SendTrigger(subtitlesEntity, "PushSubtitle", u"Text:" + thought.subtitle);
        voiceTime = 0.0f;
    }
    voiceTime += frame.seconds;
    // A missing or failed sound still shows its subtitle for a reading time, e.g. 20 characters
    // give ReadingBase + 20 × ReadingSecondsPerCharacter.
    float length = loaded
                       ? thought.sound->GetLength()
                       : ReadingBase + ReadingSecondsPerCharacter * float(thought.subtitle.size());
    if (voiceTime >= length + LineTail)
        StartThought(currentThought + 1);
}

void CharacterControl::Update(const Frame& frame)
{
    float seconds = frame.seconds;
    // Taken once: the first thought whose chapter equals the frame's startChapter, else thought 0.
    if (startPending)
    {
        startPending = false;
        std::int32_t start = 0;
        if (frame.startChapter)
        {
            for (std::size_t index = 0; index < thoughts.size(); ++index)
            {
                if (thoughts[index]->chapter == frame.startChapter)
                {
                    start = std::int32_t(index);
                    break;
                }
            }
        }
        StartThought(start);
    }

    // Told only when the profile's mode differs from what was last applied.
    if (frame.subtitleMode == subtitlesHidden)
    {
        // E.g. mode shown while subtitlesHidden is true sends ShowSubtitles and clears the flag;
        // the next frame with the same mode then finds them different and sends nothing.
        output.SendTrigger(subtitlesEntity, frame.subtitleMode ? "ShowSubtitles" : "HideSubtitles",
                           u"");
        subtitlesHidden = !frame.subtitleMode;
    }

    // Triggers run before the thought advances, so a thought's triggers count down from the frame
    // it begins in.
    if (current)
        RunTriggers(current->triggers, seconds);
    bool inSequence = currentThought >= 0 && currentThought < std::int32_t(thoughts.size());
    if (inSequence)
        RunTriggers(thoughts[std::size_t(currentThought)]->triggers, seconds);

    // Switch energy recovers toward 1, e.g. 0.5 with rate 0.5 over 1 s becomes 0.5 + 0.5 × 0.5 =
    // 0.75.
    if (tunings.switchRecover > 0.0f)
        switchEnergy += (1.0f - Factor(tunings.switchRecover, seconds)) * (1.0f - switchEnergy);

    if (inSequence)
        AdvanceThought(frame);

    if (!current)
        return;
    // The timer counts down in frame milliseconds only while positive.
    if (current->timerRemaining > 0)
        current->timerRemaining -= frame.milliseconds;
    // A timed gesture that has run out goes where the player (or its default) chose; with
    // nowhere to go it stays, and its links are open to the player again.
    if (current->IsTimed() && current->timerRemaining <= 0 && pending)
    {
        // The return skips this frame's tiring and key handling.
        SwitchTo(pending, false);
        return;
    }

    // The current gesture tires toward 1, e.g. tiredness 0.2 with rate 0.5 over 1 s becomes 0.2 +
    // 0.8 × 0.5 = 0.6.
    current->tiredness +=
        (1.0f - current->tiredness) * (1.0f - Factor(tunings.elementTiring, seconds));
    float recover = Factor(tunings.elementRecover, seconds);
    for (std::size_t index = 0; index < current->links.size(); ++index)
    {
        GestureLink& link = current->links[index];
        Gesture& target = *link.target;
        // Unavailable targets keep their tiredness, boost and desire unchanged.
        if (!target.available)
            continue;
        target.tiredness *= recover;
        target.boost *= recover;
        // E.g. boost 0, tiredness 0.25, energy 0.8 and weight 1 give a desire of 0.6; negative
        // weights count as 0.
        target.desire =
            target.boost + (1.0f - target.tiredness) * switchEnergy * std::max(link.weight, 0.0f);
        // A target with key code 0 is never switched to by a key.
        if (!frame.keys || target.keyCode == 0)
            continue;
        // Only the first record with the target's key code counts; the first link in order whose
        // key is down wins, and links after it are not updated this frame.
        for (const Korvane::Input::KeyRecord& record : *frame.keys)
        {
            if (record.code != target.keyCode)
                continue;
            if (IsKeyDown(record.transition))
            {
                SwitchTo(&target, false);
                return;
            }
            break;
        }
    }
}

} // namespace Corvel::Worlds
