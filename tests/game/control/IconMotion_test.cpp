// The gesture icons' motion: sizes that grow with desire and shrink away, positions that
// follow their anchors inside the picture, icons pushed apart (also from the very same
// point), fidgeting, and frames of no time that change nothing.

#include "core/Random.h"
#include "game/control/IconMotion.h"
#include "tests/game/control/ControlTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace Korvane::Tests
{
namespace
{

namespace IconMotion = Corvel::Worlds::IconMotion;
using IconMotion::ScreenPoint;

// Each test starts from the gestures that Build makes after the base fixture's set-up, and reaches
// them through control and Named.
class IconMotionTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        Build();
    }

    // Gives every gesture the same anchor, by default {} with a picture aspect of 1.5; the lambda
    // holds anchor by reference, so it is only valid while this Step call runs.
    void Step(float seconds, ScreenPoint anchor = {}, float aspect = 1.5f)
    {
        IconMotion::Step(*control, aspect, seconds, [&](Gesture&) { return anchor; });
    }

    // Checks position, velocity, size and size velocity of every gesture, and returns false at the
    // first NaN or infinity.
    bool AllFinite()
    {
        for (const auto& gesture : control->GetGestures())
            for (float value :
                 {gesture->iconPosition[0], gesture->iconPosition[1], gesture->iconVelocity[0],
                  gesture->iconVelocity[1], gesture->iconSize, gesture->iconSizeVelocity})
                if (!std::isfinite(value))
                    return false;
        return true;
    }
};

TEST_F(IconMotionTest, IconsGrowWithDesireOnlyForAvailableLinksOfTheCurrentGesture)
{
    Gesture& drink = Named(u"Drink");
    drink.desire = 0.5f;
    // With desire 0.5 the expected size is 0.6 + 0.8 × 0.125 = 0.7.
    EXPECT_FLOAT_EQ(IconMotion::TargetSize(*control, drink), 0.6f + 0.8f * 0.125f);
    drink.desire = 2.0f;
    // A desire of 2 is expected to give exactly 1.0 and no more.
    EXPECT_FLOAT_EQ(IconMotion::TargetSize(*control, drink), 1.0f);
    EXPECT_FLOAT_EQ(IconMotion::TargetSize(*control, Named(u"Rest")), -2.0f); // current
    EXPECT_FLOAT_EQ(IconMotion::TargetSize(*control, Named(u"Sit")), -2.0f);  // no link
    EXPECT_FLOAT_EQ(IconMotion::TargetSize(*control, Named(u"Cup")), -2.0f);  // closed

    // 200 frames of 0.02 s give 4 s to settle; Cup, aiming at -2, must stay at 0 rather than go
    // below it.
    for (int frame = 0; frame < 200; ++frame)
        Step(0.02f);
    EXPECT_NEAR(drink.iconSize, 1.0f, 0.02f);
    EXPECT_FLOAT_EQ(Named(u"Cup").iconSize, 0.0f);
}

TEST_F(IconMotionTest, IconsFollowTheirAnchorsInsideThePicture)
{
    Gesture& drink = Named(u"Drink");
    drink.desire = 0.5f;
    // Counts how often Step asks for Cup's anchor.
    int asked = 0;
    for (int frame = 0; frame < 400; ++frame)
        IconMotion::Step(*control, 1.5f, 0.02f,
                         [&](Gesture& gesture)
                         {
                             asked += &gesture == &Named(u"Cup");
                             return ScreenPoint{5.0f, -5.0f};
                         });
    EXPECT_EQ(asked, 0); // an icon of size 0 is not moved
    // Pushed apart from the other icons at the same corner, but near it.
    EXPECT_NEAR(drink.iconPosition[0], 0.7f * 1.5f, 0.3f);
    EXPECT_NEAR(drink.iconPosition[1], -0.6f, 0.3f);
    EXPECT_TRUE(AllFinite());

    // An anchor that cannot be projected leaves the icon where it is.
    float x = drink.iconPosition[0];
    // A NaN anchor for ten frames must leave every value finite and x within 0.3 of where it was.
    float nan = std::numeric_limits<float>::quiet_NaN();
    for (int frame = 0; frame < 10; ++frame)
        Step(0.02f, {nan, nan});
    EXPECT_TRUE(AllFinite());
    EXPECT_NEAR(drink.iconPosition[0], x, 0.3f);
}

TEST_F(IconMotionTest, IconsAtTheSamePointArePushedApart)
{
    Gesture& drink = Named(u"Drink");
    Gesture& look = Named(u"Look");
    // Each of 200 seeds is tried from the same reset state; every one must give a nonzero speed
    // and equal and opposite velocities.
    for (unsigned seed = 0; seed < 200; ++seed)
    {
        Core::SeedRandom(seed);
        for (Gesture* gesture : {&drink, &look})
        {
            // Both icons are reset to size 1, at rest, at (0.25, 0.25) before each seed.
            gesture->iconSize = 1.0f;
            gesture->iconPosition[0] = gesture->iconPosition[1] = 0.25f;
            gesture->iconVelocity[0] = gesture->iconVelocity[1] = 0.0f;
        }
        IconMotion::PushApart(*control, 0.1f);
        ASSERT_TRUE(AllFinite()) << seed;
        float speed = std::hypot(drink.iconVelocity[0], drink.iconVelocity[1]);
        EXPECT_GT(speed, 0.0f) << seed;
        EXPECT_FLOAT_EQ(drink.iconVelocity[0], -look.iconVelocity[0]) << seed;
        EXPECT_FLOAT_EQ(drink.iconVelocity[1], -look.iconVelocity[1]) << seed;
    }
    // Near icons push hard (up to 15), far ones hardly at all.
    drink.iconPosition[0] = 0.0f;
    drink.iconVelocity[0] = drink.iconVelocity[1] = 0.0f;
    look.iconPosition[0] = 1.0f;
    drink.iconPosition[1] = look.iconPosition[1] = 0.0f;
    IconMotion::PushApart(*control, 1.0f);
    EXPECT_FLOAT_EQ(drink.iconVelocity[0], -(std::pow(6.0f, 0.05f) - 1.0f));
}

TEST_F(IconMotionTest, AFrameOfNoTimeMovesAndKicksNothing)
{
    for (const auto& gesture : control->GetGestures())
    {
        gesture->desire = 0.95f;
        gesture->iconSize = 0.5f;
        gesture->iconSizeVelocity = 0.25f;
        gesture->iconPosition[0] = 0.1f;
        gesture->iconPosition[1] = 0.1f; // all at one point
        gesture->iconVelocity[0] = 0.5f;
        gesture->iconVelocity[1] = -0.5f;
    }
    // Twenty frames of 0 s with a far anchor, desire 0.95 and all icons at one point: no sizing,
    // anchoring, pushing or fidgeting may change a value.
    for (int frame = 0; frame < 20; ++frame)
        Step(0.0f, {0.9f, 0.9f});
    for (const auto& gesture : control->GetGestures())
    {
        EXPECT_FLOAT_EQ(gesture->iconSize, 0.5f);
        EXPECT_FLOAT_EQ(gesture->iconSizeVelocity, 0.25f);
        EXPECT_FLOAT_EQ(gesture->iconPosition[0], 0.1f);
        EXPECT_FLOAT_EQ(gesture->iconVelocity[0], 0.5f);
        EXPECT_FLOAT_EQ(gesture->iconVelocity[1], -0.5f);
    }
}

TEST_F(IconMotionTest, LongedForIconsFidget)
{
    Gesture& drink = Named(u"Drink");
    drink.desire = 0.95f;
    float sizeVelocity = drink.iconSizeVelocity;
    int kicked = 0;
    for (int frame = 0; frame < 100; ++frame)
    {
        // Velocity before this frame, so a kick counts once whichever component it changes.
        float before[2] = {drink.iconVelocity[0], drink.iconVelocity[1]};
        IconMotion::Fidget(*control, 0.1f);
        kicked += before[0] != drink.iconVelocity[0] || before[1] != drink.iconVelocity[1];
    }
    // Over 100 frames of 0.1 s the bounds 5 and 60 leave room on both sides of the expected count.
    EXPECT_GT(kicked, 5); // with probability dt and 2 dt each frame
    EXPECT_LT(kicked, 60);
    // Fidgeting also raised the size velocity above its starting value.
    EXPECT_GT(drink.iconSizeVelocity, sizeVelocity);
    EXPECT_FLOAT_EQ(Named(u"Look").iconVelocity[0], 0.0f); // desire 0 never fidgets
}

} // namespace
} // namespace Korvane::Tests
