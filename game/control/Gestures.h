#pragma once
// The data of one controlled character: its gestures (small bodily actions linked into a
// graph, each with a key, an icon, an animation and extras on other props), and its
// thoughts (the ordered inner-voice lines with their pauses and story specials).
//
// The character owns every gesture and thought; gestures point at each other (links,
// timer defaults, skip-if, wait-for, force-do, boosts) only within one character, and
// those pointers stay valid because the gestures live behind unique pointers that are
// never removed. Entities and resources named here are borrowed: entities belong to the
// scene, animations and sound buffers are held through the resource manager.

#include "toolbox/geometry/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Toolbox::Entities::Base
{
class Animation;
class IEntity;
} // namespace Toolbox::Entities::Base

namespace Toolbox::Entities::Interfaces
{
class ISoundBuffer;
}

namespace Corvel::Worlds
{

class AnimatedEntityCV;
struct Gesture;

// A story variable test or assignment of a gesture.
struct VariableRule
{
    enum Operation : std::int32_t
    {
        Set = -1,
        Equals = 0,
        LargerThan = 1,
        SmallerThan = 2,
        NotEquals = 3,
    };

    std::string name;
    Operation operation = Equals;
    std::int32_t value = 0;
};

// A trigger sent to a named entity of the scene `delay` seconds after its gesture became
// current or its thought started.
struct TimedTrigger
{
    std::u16string entityName;
    std::u16string values;
    std::string triggerName;
    float remaining = 0.0f;
    float delay = 0.0f;
    bool fired = true; // nothing is sent until its gesture or thought arms it
};

struct GestureLink
{
    Gesture* target = nullptr;
    float weight = 1.0f;
};

// Another prop that animates with a gesture: it cross-fades to `animationPath` when the
// gesture starts and to `afterPath` (if any) when the gesture is left.
struct GestureExtra
{
    std::u16string animationPath;
    std::u16string afterPath;
    std::u16string entityName;
    Toolbox::Entities::Base::IEntity* entity = nullptr; // an animated entity, or none
    Toolbox::Entities::Base::Animation* animation = nullptr;
    Toolbox::Entities::Base::Animation* after = nullptr;
};

struct Gesture
{
    std::u16string name;
    std::u16string animationPath;
    char16_t key = 0;          // as written in the file; 0 for none
    std::uint16_t keyCode = 0; // the virtual key it answers; 0 for none
    float desire = 0.0f;
    float iconSize = 0.0f;
    float iconSizeVelocity = 0.0f;
    float tiredness = 0.0f;
    float boost = 0.0f;
    std::u16string iconEntityName;
    Toolbox::Entities::Base::IEntity* iconEntity = nullptr;
    std::optional<std::string> iconHelper;
    Toolbox::Entities::Base::Vector3 iconOffset;
    float iconPosition[2] = {0.0f, 0.0f};
    float iconVelocity[2] = {0.0f, 0.0f};
    float iconCell[2] = {0.0f, 0.0f};
    Toolbox::Entities::Base::Vector3 location{1.0f, 0.0f, 0.0f};
    Toolbox::Entities::Base::Animation* animation = nullptr;
    std::int32_t timerDuration = 0; // milliseconds; 0 = untimed
    std::int32_t timerRemaining = 0;
    std::vector<GestureExtra> extras;
    std::vector<GestureLink> links;
    Gesture* timerDefault = nullptr;
    std::vector<VariableRule> variableRules;
    std::vector<TimedTrigger> triggers;
    bool available = true;

    bool IsTimed() const { return timerDuration >= 1; }
    // The link to `target`, or null.
    GestureLink* FindLink(const Gesture* target);
};

// The tuning values a thought's "Setting" special may change.
enum class Tuning : std::int32_t
{
    ElementTiring,
    ElementRecover,
    SwitchTiring,
    SwitchRecover,
    RepeatTiring,
    AnimationSwitchSpeed,
};

struct Thought
{
    struct Assignment
    {
        std::string name;
        std::int32_t value = 0;
    };
    struct Boost
    {
        Gesture* gesture = nullptr;
        float amount = 0.0f;
    };
    struct Setting
    {
        Tuning which = Tuning::ElementTiring;
        float value = 0.0f;
    };

    float pause = 0.0f;
    std::u16string soundPath;
    std::u16string subtitle;
    Toolbox::Entities::Interfaces::ISoundBuffer* sound = nullptr;
    // No sound could be requested for the line: it is shown, not heard.
    bool soundMissing = false;
    std::vector<Assignment> assignments;
    std::optional<std::u16string> chapter;
    std::vector<Gesture*> skipIf;
    Gesture* waitFor = nullptr;
    Gesture* forceDo = nullptr;
    std::vector<Boost> boosts;
    std::vector<TimedTrigger> triggers;
    std::vector<Setting> settings;
};

} // namespace Corvel::Worlds
