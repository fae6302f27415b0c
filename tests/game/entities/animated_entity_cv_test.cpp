// The game's animated entity: its "Base" track as the mixer's root, and the eased fades
// of the game's tracks: slow at the start, exact values along the curve, landing on the
// target when the frame outlasts the fade, never starting without time, and a
// cross-fade under "Base" that removes the faded-out tracks.

#include "game/entities/AnimatedEntityCV.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Corvel::Worlds::Tests
{
namespace
{

using Toolbox::Entities::Common::AnimationMixer;

// The eased weight for a fade from 0 to 1 at progress p.
float Eased(float progress)
{
    const float pi = 3.14159265358979f;
    float e =
        (std::cos(pi * (progress + 0.05f * (1.0f - std::cos(2.0f * pi * progress)))) + 1.0f) / 2.0f;
    return 1.0f - e;
}

TEST(AnimatedEntityCVTest, TheBaseTrackIsTheMixersRootAndStaysThere)
{
    AnimatedEntityCV entity;
    AnimationMixer* mixer = entity.GetMixer();
    ASSERT_NE(mixer, nullptr);
    auto* base = dynamic_cast<AnimatedEntityCV::Track*>(mixer->GetRoot());
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetName(), "Base");
    EXPECT_EQ(entity.GetBaseTrack(), base);
    EXPECT_FALSE(base->IsFinished());

    // A gesture cross-faded in goes under "Base"; the tracks faded out are game tracks
    // too, removed once faded.
    AnimationMixer::Track* first = entity.CrossFade(nullptr, "first", 1.0f);
    AnimationMixer::Track* second = entity.CrossFade(nullptr, "second", 1.0f);
    ASSERT_NE(dynamic_cast<AnimatedEntityCV::AnimationTrack*>(second), nullptr);
    EXPECT_EQ(second->GetParent(), base);
    EXPECT_EQ(first->GetParent()->GetParent(), base) << "the earlier gesture fades out beneath";
    EXPECT_NE(dynamic_cast<AnimatedEntityCV::Track*>(base->GetFirstChild()), nullptr);
    mixer->Update(0.4f);
    EXPECT_NEAR(second->GetWeight(), Eased(0.4f), 1e-5f);
    mixer->Update(0.7f);
    EXPECT_EQ(second->GetWeight(), 1.0f) << "landed exactly";
    EXPECT_EQ(base->GetFirstChild(), second) << "the faded-out tracks are gone";
    EXPECT_EQ(second->GetNextSibling(), nullptr);
    EXPECT_EQ(mixer->GetRoot(), base);
    EXPECT_TRUE(entity.IsType(u"AnimatedEntityCV"));
    EXPECT_TRUE(entity.IsType(u"AnimatedEntity"));
}

TEST(AnimatedEntityCVTest, FadesFollowTheEasedCurve)
{
    AnimatedEntityCV::Track track("fading");
    track.SetWeight(0.0f);
    track.FadeTo(1.0f, 1.0f);
    EXPECT_EQ(track.GetTargetWeight(), 1.0f);
    EXPECT_EQ(track.GetFadeTimeLeft(), 1.0f);
    track.Advance(0.1f);
    EXPECT_NEAR(track.GetWeight(), Eased(0.1f), 1e-6f);
    EXPECT_LT(track.GetWeight(), 0.05f) << "slower than a straight line at the start";

    // From 0.5 of the way with 0.5 s left, a quarter second more is three quarters.
    AnimatedEntityCV::Track half("half");
    half.SetWeight(0.0f);
    half.FadeTo(1.0f, 1.0f);
    half.Advance(0.5f);
    EXPECT_NEAR(half.GetWeight(), 0.6545085f, 1e-5f);
    half.Advance(0.25f);
    EXPECT_NEAR(half.GetFade().progress, 0.75f, 1e-6f);
    EXPECT_NEAR(half.GetWeight(), 0.9045085f, 1e-5f);
    half.Advance(0.3f);
    EXPECT_EQ(half.GetWeight(), 1.0f) << "a frame longer than what is left lands on the target";
    EXPECT_EQ(half.GetFadeTimeLeft(), 0.0f);
    half.Advance(0.3f);
    EXPECT_EQ(half.GetWeight(), 1.0f);

    // Fading down from 0.8 to 0.2 runs the same curve between them.
    AnimatedEntityCV::AnimationTrack down("down");
    down.SetWeight(0.8f);
    down.FadeTo(0.2f, 2.0f);
    down.Advance(1.0f);
    EXPECT_NEAR(down.GetWeight(), 0.8f + (0.2f - 0.8f) * 0.6545085f, 1e-5f);

    // Without time a fade never starts, and a frame without time moves nothing.
    AnimatedEntityCV::Track still("still");
    still.SetWeight(0.3f);
    still.FadeTo(1.0f, 0.0f);
    still.Advance(0.5f);
    EXPECT_EQ(still.GetWeight(), 0.3f);
    still.FadeTo(1.0f, 1.0f);
    still.Advance(0.0f);
    EXPECT_EQ(still.GetWeight(), 0.3f);

    // The effective weight is the parent's (effective) weight times the own.
    AnimatedEntityCV::Track parent("parent");
    parent.SetWeight(0.5f);
    AnimationMixer::Track* child = parent.AppendChild(parent.CreateTrack("child"));
    ASSERT_NE(dynamic_cast<AnimatedEntityCV::Track*>(child), nullptr)
        << "a game track makes game tracks";
    child->SetWeight(0.5f);
    parent.Advance(0.1f);
    child->Advance(0.1f);
    EXPECT_FLOAT_EQ(child->GetEffectiveWeight(), 0.25f);
    parent.DeleteChildren();
    EXPECT_EQ(parent.GetFirstChild(), nullptr);
}

} // namespace
} // namespace Corvel::Worlds::Tests
