#pragma once
// The animated entity the game's characters and props are built on ("AnimatedEntityCV").
// Its mixer's root is the game's own track "Base", so everything the mixer plays goes
// under it, and the game's tracks fade with an eased curve (slow at both ends, with a
// slight hesitation in the middle) rather than linearly:
//
//   e = (cos(π (p + 0.05 (1 − cos 2πp))) + 1) / 2,  weight = (1 − e) target + e start,
//
// where the progress p moves each frame by dt / remaining × (1 − p). A fade of no time is
// never started (the weight stays); a fade whose remaining time is shorter than the
// frame lands exactly on its target. Gesture animations cross-fade under "Base" through
// CrossFade.

#include "toolbox/entities/common/AnimatedEntity.h"
#include "toolbox/entities/common/AnimationMixer.h"

#include <memory>
#include <string>

namespace Toolbox::Entities::Base
{
class Animation;
}

namespace Corvel::Worlds
{

class AnimatedEntityCV : public Toolbox::Entities::Common::AnimatedEntity
{
public:
    using MixerTrack = Toolbox::Entities::Common::AnimationMixer::Track;
    using MixerAnimationTrack = Toolbox::Entities::Common::AnimationMixer::AnimationTrack;

    // The eased fade both track classes share.
    struct EasedFade
    {
        float start = 0.0f;
        float progress = 0.0f;
        float target = 0.0f;
        float remaining = 0.0f;

        void Begin(float currentWeight, float targetWeight, float seconds);
        // The weight after `seconds` more (`weight` when nothing moves).
        float Advance(float weight, float seconds);
    };

    class Track : public MixerTrack
    {
    public:
        explicit Track(std::string name);

        // Another game track of that name.
        std::unique_ptr<MixerTrack> CreateTrack(std::string name) override;
        void FadeTo(float target, float seconds) override;
        void Advance(float seconds) override;
        void DeleteChildren() override;
        // A game track never finishes by itself.
        virtual bool IsFinished() const { return false; }

        const EasedFade& GetFade() const { return fade; }

    private:
        EasedFade fade;
    };

    // An animation track that fades like the game's track.
    class AnimationTrack : public MixerAnimationTrack
    {
    public:
        explicit AnimationTrack(std::string name);

        std::unique_ptr<MixerTrack> CreateTrack(std::string name) override;
        void FadeTo(float target, float seconds) override;
        void Advance(float seconds) override;
        // Releases the previous animation, takes the new one in the background and keeps
        // a copy of its name.
        void SetAnimation(Toolbox::Entities::Base::Animation* newAnimation) override;
        virtual bool IsFinished() const { return false; }

        const EasedFade& GetFade() const { return fade; }
        const std::u16string& GetAnimationName() const { return animationName; }

    private:
        EasedFade fade;
        std::u16string animationName;
    };

    AnimatedEntityCV();

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    bool IsType(std::u16string_view typeName) const override;

    // The "Base" track (the mixer's root); null after UnloadResources.
    virtual MixerTrack* GetBaseTrack();
    // Cross-fades to `animation` under "Base" over `seconds` (0: at once) through a game
    // animation track named `name`; the track holds its own reference.
    virtual MixerTrack* CrossFade(Toolbox::Entities::Base::Animation* animation, std::string name, float seconds);
};

} // namespace Corvel::Worlds
