// The animation mixer over real animation resources: poses with parents applied and
// blended between frames, frames past the end, cross-fades over time (nested ones too),
// a fade of 0, track lookup, bone order and removal, bones that no track moves, and
// animations that cannot be timed.

#include "tests/toolbox/animation/AnimationTestSupport.h"
#include "toolbox/entities/common/AnimationMixer.h"

#include <cmath>

namespace Korvane::Tests
{
namespace
{

using Toolbox::Entities::Base::Animation;
using Toolbox::Entities::Common::AnimationMixer;
using Track = AnimationMixer::Track;
using Matrix = AnimationMixer::Matrix;

constexpr float Root2 = 1.41421356f;

Matrix Translation(float x, float y, float z)
{
    return {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z};
}

// A turn about z by `degrees` (row vectors: x goes towards y), then a move.
Matrix TurnAboutZ(float degrees, float x = 0, float y = 0, float z = 0)
{
    float radians = degrees * 3.14159265358979f / 180;
    float c = std::cos(radians), s = std::sin(radians);
    return {c, s, 0, -s, c, 0, 0, 0, 1, x, y, z};
}

class AnimationMixerTest : public AnimationResources
{
protected:
    void TearDown() override
    {
        mixer.reset(); // its tracks release their animations
        for (Animation* animation : held)
            animation->Release();
        AnimationResources::TearDown();
    }

    // One bone "b" that stays at `x` (and turned `degrees` about z) for `frames` frames.
    Animation* Still(const std::u16string& path, float x, float degrees = 0, int frames = 1)
    {
        return Hold(MakeAnimation(
            path, 10,
            {{"b", std::nullopt,
              std::vector<AnimationFrame>(std::size_t(frames), TurnedAboutZ(degrees, x))}}));
    }

    Animation* Hold(Animation* animation)
    {
        held.push_back(animation);
        return animation;
    }

    Track* Play(const std::string& name, Animation* animation, float fade)
    {
        return mixer->Play(AnimationMixer::MakeAnimationTrack(name, animation), fade);
    }

    const Matrix& Pose(const std::string& bone)
    {
        std::int32_t index = mixer->FindBone(bone);
        EXPECT_GE(index, 0) << bone;
        static const Matrix none{};
        return index >= 0 ? mixer->GetBoneMatrix(index) : none;
    }

    float X(const std::string& bone = "b") { return Pose(bone)[9]; }

    std::unique_ptr<AnimationMixer> mixer = std::make_unique<AnimationMixer>();
    std::vector<Animation*> held;
};

TEST_F(AnimationMixerTest, PosesApplyTheParentsAndBlendBetweenFrames)
{
    // "root" turns a quarter about z over one frame; "child" sits 2 along its parent's x.
    Hold(MakeAnimation(
        u"arm", 10,
        {{"root", std::nullopt, {TurnedAboutZ(0), TurnedAboutZ(90), TurnedAboutZ(90)}},
         {"child", "root", {At(2, 0, 0), At(2, 0, 0), At(2, 0, 0)}}}));
    Track* track = Play("arm", held[0], 0);
    ASSERT_NE(track, nullptr);

    struct Step
    {
        float seconds;
        std::int32_t frame;
        float blend;
        Matrix root, child;
    };
    const Step steps[] = {
        {0, 0, 0, TurnAboutZ(0), TurnAboutZ(0, 2, 0, 0)},
        {0.05f, 0, 0.5f, TurnAboutZ(45), TurnAboutZ(45, Root2, Root2, 0)},
        {0.05f, 1, 0, TurnAboutZ(90), TurnAboutZ(90, 0, 2, 0)},
    };
    for (const Step& step : steps)
    {
        mixer->Update(step.seconds);
        SCOPED_TRACE(track->GetTime());
        EXPECT_EQ(track->GetFrame(), step.frame);
        EXPECT_NEAR(track->GetBlend(), step.blend, 1e-4f);
        ExpectMatrixNear(Pose("root"), step.root, 1e-4f);
        ExpectMatrixNear(Pose("child"), step.child, 1e-4f);
    }
    EXPECT_EQ(mixer->GetBoneParent(mixer->FindBone("child")), mixer->FindBone("root"));
    std::array<float, 3> minimum{}, maximum{};
    mixer->GetExtents(minimum, maximum, false);
    EXPECT_NEAR(minimum[1], 0, 1e-4f);
    EXPECT_NEAR(maximum[1], 2, 1e-4f);
    // Accumulating keeps what the box held before.
    minimum = {-5, -5, -5};
    mixer->GetExtents(minimum, maximum, true);
    EXPECT_EQ(minimum[0], -5);
}

TEST_F(AnimationMixerTest, FramesPastTheEndWrapLoopingTracksAndHoldTheLastFrameOtherwise)
{
    // Four frames at 10 per second: x = 0, 10, 20, 30.
    Animation* slide = Hold(MakeAnimation(
        u"slide", 10,
        {{"b", std::nullopt, {At(0, 0, 0), At(10, 0, 0), At(20, 0, 0), At(30, 0, 0)}}}));
    Animation* still = Still(u"still", 7);

    struct Case
    {
        const char* name;
        Animation* animation;
        bool looping;
        std::vector<float> steps;
        float x;
        std::int32_t frame;
    };
    const Case cases[] = {
        {"between frames", slide, true, {0.25f}, 25, 2},
        {"looped once", slide, true, {0.25f, 0.2f}, 5, 0},
        {"the last frame blends with itself", slide, true, {0.35f}, 30, 3},
        {"not looping stays on the last frame", slide, false, {0.25f, 0.2f, 3}, 30, 3},
        {"one frame", still, true, {0.03f, 0.5f}, 7, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Track* track = Play("t", test.animation, 0);
        track->SetLooping(test.looping);
        for (float seconds : test.steps)
            mixer->Update(seconds);
        EXPECT_NEAR(X(), test.x, 1e-3f);
        EXPECT_EQ(track->GetFrame(), test.frame);
        if (!test.looping || test.animation == still)
        {
            EXPECT_EQ(track->GetBlend(), 0);
        }
    }
}

TEST_F(AnimationMixerTest, CrossFadesMoveTheWeightOverTimeAndDropTheFadedTracks)
{
    Animation* left = Still(u"left", 0, 0);
    Animation* right = Still(u"right", 10, 90);
    Play("left", left, 0);
    mixer->Update(0.1f);
    std::int32_t leftReferences = left->GetRefCount();

    Track* fadingIn = Play("right", right, 1);
    Track* fadingOut = mixer->GetRoot()->GetFirstChild();
    ASSERT_NE(fadingOut, fadingIn);
    EXPECT_TRUE(fadingOut->IsRemovedWhenFaded());
    EXPECT_EQ(fadingOut->GetFirstChild()->GetName(), "left");
    EXPECT_EQ(fadingOut->GetNextSibling(), fadingIn);

    struct Step
    {
        float seconds;
        float x;
        float degrees;
    };
    // The rotation is the left one turned towards the right one by the right's share.
    const Step steps[] = {{0.25f, 2.5f, 22.5f}, {0.5f, 7.5f, 67.5f}};
    for (const Step& step : steps)
    {
        mixer->Update(step.seconds);
        SCOPED_TRACE(fadingIn->GetWeight());
        EXPECT_NEAR(X(), step.x, 1e-4f);
        ExpectMatrixNear(Pose("b"), TurnAboutZ(step.degrees, step.x), 1e-4f);
    }
    EXPECT_EQ(mixer->FindTrack("left"), nullptr) << "only the fade track is a child of the root";

    mixer->Update(0.25f);
    EXPECT_EQ(X(), 10);
    EXPECT_EQ(mixer->GetRoot()->GetFirstChild(), fadingIn) << "the faded track is deleted";
    EXPECT_EQ(fadingIn->GetNextSibling(), nullptr);
    EXPECT_EQ(left->GetRefCount(), leftReferences - 1) << "its track let the animation go";
}

TEST_F(AnimationMixerTest, AFadeOfZeroReplacesEverythingAtOnce)
{
    Animation* left = Still(u"left", 0);
    Animation* right = Still(u"right", 10);
    Play("left", left, 0);
    Play("other", left, 0.5f);
    mixer->Update(0.1f);
    std::int32_t leftReferences = left->GetRefCount();

    Track* track = Play("right", right, 0);
    EXPECT_EQ(mixer->GetRoot()->GetFirstChild(), track);
    EXPECT_EQ(track->GetNextSibling(), nullptr);
    EXPECT_EQ(track->GetWeight(), 1);
    EXPECT_EQ(left->GetRefCount(), leftReferences - 2);
    mixer->Update(0.01f);
    EXPECT_EQ(X(), 10);
}

TEST_F(AnimationMixerTest, NestedCrossFadesScaleEveryTrackByAllItsAncestors)
{
    Animation* first = Still(u"first", 0);
    Animation* second = Still(u"second", 10);
    Animation* third = Still(u"third", 20);
    Play("first", first, 0);
    Play("second", second, 1);
    mixer->Update(0.5f);
    // A quicker fade starts while the first one runs: the first fade track becomes a child
    // of the second.
    Track* outerFade = mixer->GetRoot()->GetFirstChild();
    Play("third", third, 0.25f);
    Track* newFade = mixer->GetRoot()->GetFirstChild();
    ASSERT_NE(newFade, outerFade);
    EXPECT_EQ(newFade->GetFirstChild(), outerFade);
    EXPECT_EQ(outerFade->GetParent(), newFade);
    EXPECT_EQ(outerFade->GetNextSibling()->GetName(), "second");
    EXPECT_EQ(mixer->FindTrack("third"), newFade->GetNextSibling());

    // Weights after each step: new fade, old fade, "second", "third"; the effective
    // weights multiply down the tree, so they always sum to 1 and nothing jumps when the
    // new fade track goes.
    struct Step
    {
        float seconds;
        float x;
    };
    const Step steps[] = {
        {0.125f, 13.125f}, // 0.5 × 0.375 first, 0.5 × 0.625 second, 0.5 third
        {0.1f, 18.725f},   // 0.1 × 0.275, 0.1 × 0.725, 0.9
        {0.05f, 20},       // the new fade track is gone with everything under it
    };
    for (const Step& step : steps)
    {
        mixer->Update(step.seconds);
        EXPECT_NEAR(X(), step.x, 1e-3f);
    }
    EXPECT_EQ(mixer->GetRoot()->GetFirstChild()->GetName(), "third");
    EXPECT_EQ(mixer->GetRoot()->GetFirstChild()->GetNextSibling(), nullptr);
    EXPECT_EQ(mixer->GetRoot()->GetFirstChild()->GetEffectiveWeight(), 1);
}

TEST_F(AnimationMixerTest, FindTrackLooksAtTheFirstSegmentAmongTheRootsChildren)
{
    Track* walk = mixer->GetRoot()->AppendChild(std::make_unique<Track>("walk"));
    Track* wave = mixer->GetRoot()->AppendChild(std::make_unique<Track>("wave"));
    mixer->GetRoot()->AppendChild(std::make_unique<Track>("wave"));
    walk->AppendChild(std::make_unique<Track>("inner"));
    struct Case
    {
        const char* path;
        Track* found;
    };
    const Case cases[] = {
        {"", mixer->GetRoot()}, {"walk", walk},     {"wave", wave},    {"wave/anything", wave},
        {"walk/", walk},        {"inner", nullptr}, {"Walk", nullptr},
    };
    for (const Case& test : cases)
        EXPECT_EQ(mixer->FindTrack(test.path), test.found) << '"' << test.path << '"';
}

TEST_F(AnimationMixerTest, BonesThatNoTrackMovesKeepTheirBindPose)
{
    Hold(MakeAnimation(u"pair", 10,
                       {{"b", std::nullopt, {At(1, 2, 3)}}, {"c", "b", {At(0, 1, 0)}}}));
    Track* track = Play("pair", held[0], 0);
    mixer->SetBindMatrix("b", Translation(4, 5, 6));
    mixer->AddBone("extra", "b");
    mixer->Update(0.01f);
    // Moved by the track: its own frame. Not in the animation: where its parent is.
    ExpectMatrixNear(Pose("b"), Translation(1, 2, 3));
    ExpectMatrixNear(Pose("extra"), Translation(1, 2, 3));

    // All weight gone: "b" returns to its bind matrix, "c" follows it, nothing divides by 0.
    track->SetWeight(0);
    mixer->Update(0.01f);
    ExpectMatrixNear(Pose("b"), Translation(4, 5, 6));
    ExpectMatrixNear(Pose("c"), Translation(4, 5, 6));
    ExpectMatrixNear(Pose("extra"), Translation(4, 5, 6));
}

TEST_F(AnimationMixerTest, BonesAreOrderedParentsFirstAndRemovedBonesLeaveEveryMap)
{
    // Children added before their parents, and two bones that name each other.
    mixer->AddBone("hand", "arm");
    mixer->AddBone("arm", "shoulder");
    mixer->AddBone("shoulder", std::nullopt);
    mixer->AddBone("x", "y");
    mixer->AddBone("y", "x");
    mixer->RebuildBoneOrder();
    const auto& order = mixer->GetBoneOrder();
    ASSERT_EQ(order.size(), 5u);
    auto place = [&](const char* bone)
    { return std::find(order.begin(), order.end(), mixer->FindBone(bone)) - order.begin(); };
    EXPECT_LT(place("shoulder"), place("arm"));
    EXPECT_LT(place("arm"), place("hand"));
    EXPECT_EQ(mixer->GetBoneParent(mixer->FindBone("hand")), mixer->FindBone("arm"));

    // A track over "arm" and "hand"; "x", "y" and "shoulder" stay unused and go.
    Hold(MakeAnimation(u"reach", 10,
                       {{"arm", std::nullopt, {At(1, 0, 0)}}, {"hand", "arm", {At(0, 2, 0)}}}));
    auto* track = static_cast<AnimationMixer::AnimationTrack*>(Play("reach", held[0], 0));
    mixer->Update(0.01f);
    ASSERT_EQ(track->GetBoneMap().size(), 5u);
    mixer->RemoveUnusedBones();
    ASSERT_EQ(mixer->GetBoneCount(), 2);
    EXPECT_EQ(mixer->GetBoneName(0), "hand");
    EXPECT_EQ(mixer->GetBoneParent(0), 1);
    EXPECT_EQ(mixer->GetBoneParent(1), -1) << "its parent \"shoulder\" was removed";
    EXPECT_EQ(track->GetBoneMap(), (std::vector<std::int32_t>{1, 0}));
    mixer->Update(0.01f);
    ExpectMatrixNear(Pose("hand"), Translation(1, 2, 0));
}

TEST_F(AnimationMixerTest, AnimationsThatCannotBeTimedFailToLoadAndNeverPlay)
{
    struct Case
    {
        const char* name;
        std::u16string path;
        float framesPerSecond;
        int frames;
    };
    const Case cases[] = {
        {"no frames", u"empty", 10, 0},
        {"no frame rate", u"frozen", 0, 2},
        {"negative frame rate", u"backwards", -5, 2},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        WriteAnimation(files, u"./" + test.path, test.framesPerSecond,
                       {{"b", std::nullopt,
                         std::vector<AnimationFrame>(std::size_t(test.frames), At(1, 0, 0))}});
        Animation* animation = Hold(LoadAnimation(u"./" + test.path + u".nfobj"));
        EXPECT_TRUE(animation->HasFailed());
        ASSERT_NE(animation->GetError(), nullptr);
        EXPECT_NE(Utf8(animation->GetError()->Describe()).find(Utf8(test.path)), std::string::npos)
            << Utf8(animation->GetError()->Describe());
        Play("t", animation, 0);
        mixer->Update(0.1f);
        EXPECT_EQ(mixer->GetBoneCount(), 0);
    }
}

} // namespace
} // namespace Korvane::Tests
