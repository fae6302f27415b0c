/*
 * Game-side animated entity whose mixer is rooted at a full-weight "Base" track and whose tracks
 * fade along an eased curve instead of the base class's own fading. Track and AnimationTrack each
 * hold an EasedFade. FadeTo records the current weight as the start and sets the target. Each
 * Advance passes the frame time through the fade, stores the new weight and the remaining time,
 * and then has the mixer base recompute the effective weight. CrossFade builds a zero-weight
 * AnimationTrack for an animation and moves it into the mixer's Play.
 */
#include "game/entities/AnimatedEntityCV.h"

#include "toolbox/entities/base/Animation.h"
#include "toolbox/entities/base/EventTable.h"
#include "toolbox/entities/base/technical/EntityFactory.h"

#include <cmath>
#include <numbers>

namespace Corvel::Worlds
{

namespace
{

// Factory registration under the name "AnimatedEntityCV", the same name IsType answers to.
Toolbox::Entities::Base::Technical::EntityFactory<AnimatedEntityCV> factory(u"AnimatedEntityCV");

constexpr float Pi = std::numbers::pi_v<float>;

} // namespace

// ---------------------------------------------------------------------------------------
// EasedFade

void AnimatedEntityCV::EasedFade::Begin(float currentWeight, float targetWeight, float seconds)
{
    start = currentWeight;
    progress = 0.0f;
    target = targetWeight;
    remaining = seconds;
}

float AnimatedEntityCV::EasedFade::Advance(float weight, float seconds)
{
    // A zero-length frame, or a fade with no time left, leaves the weight where it is; Begin with
    // 0 seconds sets remaining to 0, so such a fade never moves.
    if (seconds == 0.0f || remaining == 0.0f)
        return weight;
    // A frame longer than the time left ends the fade exactly on its target; otherwise progress
    // would be pushed past 1.
    if (seconds > remaining)
    {
        remaining = 0.0f;
        return target;
    }
    // Closing the fraction seconds/remaining of the gap to 1 keeps progress proportional to
    // elapsed time: a 1 s fade advanced by 0.25 s twice goes 0 → 0.25 → 0.5 (0.25/0.75 × 0.75).
    progress += seconds / remaining * (1.0f - progress);
    remaining -= seconds;
    // eased runs from 1 at progress 0 to 0 at progress 1; at 0.5 the inner term is 0.5 + 0.1,
    // cos(0.6π) ≈ −0.309, so eased ≈ 0.345 and the weight is about 65% of the way to its target.
    float eased = (std::cos(Pi * (progress + 0.05f * (1.0f - std::cos(2.0f * Pi * progress)))) + 1.0f) * 0.5f;
    return (1.0f - eased) * target + eased * start;
}

// ---------------------------------------------------------------------------------------
// Track

AnimatedEntityCV::Track::Track(std::string name) : MixerTrack(std::move(name)) {}

std::unique_ptr<AnimatedEntityCV::MixerTrack> AnimatedEntityCV::Track::CreateTrack(std::string name)
{
    return std::make_unique<Track>(std::move(name));
}

void AnimatedEntityCV::Track::FadeTo(float target, float seconds)
{
    // Begin takes the current weight as its start, so a fade begun during another continues from
    // wherever the weight is now.
    fade.Begin(weight, target, seconds);
    targetWeight = target;
    fadeTimeLeft = fade.remaining;
}

void AnimatedEntityCV::Track::Advance(float seconds)
{
    // The weight comes from the fade each frame, fadeTimeLeft is kept equal to the fade's
    // remaining time, and only then is the effective weight recomputed.
    weight = fade.Advance(weight, seconds);
    fadeTimeLeft = fade.remaining;
    UpdateEffectiveWeight();
}

void AnimatedEntityCV::Track::DeleteChildren()
{
    MixerTrack::DeleteChildren();
}

// ---------------------------------------------------------------------------------------
// AnimationTrack

AnimatedEntityCV::AnimationTrack::AnimationTrack(std::string name) : MixerAnimationTrack(std::move(name)) {}

std::unique_ptr<AnimatedEntityCV::MixerTrack> AnimatedEntityCV::AnimationTrack::CreateTrack(std::string name)
{
    // Children created under an animation track are plain game Tracks, not animation tracks.
    return std::make_unique<Track>(std::move(name));
}

void AnimatedEntityCV::AnimationTrack::FadeTo(float target, float seconds)
{
    fade.Begin(weight, target, seconds);
    targetWeight = target;
    fadeTimeLeft = fade.remaining;
}

void AnimatedEntityCV::AnimationTrack::Advance(float seconds)
{
    weight = fade.Advance(weight, seconds);
    fadeTimeLeft = fade.remaining;
    UpdateEffectiveWeight();
}

void AnimatedEntityCV::AnimationTrack::SetAnimation(Toolbox::Entities::Base::Animation* newAnimation)
{
    MixerAnimationTrack::SetAnimation(newAnimation);
    // The path is copied so GetAnimationName has a value of its own; a null animation clears it.
    animationName = newAnimation ? newAnimation->GetPath() : std::u16string();
}

// ---------------------------------------------------------------------------------------
// AnimatedEntityCV

AnimatedEntityCV::AnimatedEntityCV()
{
    // The root "Base" starts at weight 1; unlike the tracks made by CrossFade, it is not faded in.
    auto base = std::make_unique<Track>("Base");
    base->SetWeight(1.0f);
    GetMixer()->SetRoot(std::move(base));
}

bool AnimatedEntityCV::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                                   KeyValues* values)
{
    // The table has no entries, so when Dispatch reports false the event goes on to
    // AnimatedEntity::HandleEvent.
    static const Toolbox::Entities::Base::EventTable<AnimatedEntityCV> table{};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           AnimatedEntity::HandleEvent(eventName, frameInfo, source, values);
}

bool AnimatedEntityCV::IsType(std::u16string_view typeName) const
{
    return typeName == u"AnimatedEntityCV" || AnimatedEntity::IsType(typeName);
}

AnimatedEntityCV::MixerTrack* AnimatedEntityCV::GetBaseTrack()
{
    Toolbox::Entities::Common::AnimationMixer* mixer = GetMixer();
    // Null when the entity has no mixer.
    return mixer ? mixer->GetRoot() : nullptr;
}

AnimatedEntityCV::MixerTrack* AnimatedEntityCV::CrossFade(Toolbox::Entities::Base::Animation* animation,
                                                          std::string name, float seconds)
{
    Toolbox::Entities::Common::AnimationMixer* mixer = GetMixer();
    if (!mixer)
        return nullptr;
    auto track = std::make_unique<AnimationTrack>(std::move(name));
    // The new track starts silent and its ownership moves to the mixer through Play, which fades
    // it in over seconds.
    track->SetWeight(0.0f);
    track->SetAnimation(animation);
    return mixer->Play(std::move(track), seconds);
}

} // namespace Corvel::Worlds
