// Pictures of a skinned arm drawn by nfview with the animations given on its command
// line: a jointed arm of three bones (upper arm red, forearm green, hand blue, each a
// flat strip along its bone with a gap at the joints) written with the engine's own
// model writers, posed by two animations and by their half-and-half blend. The picture
// is measured, not compared: the centre of each coloured strip must lie where the
// expected pose puts it, within rounding.
//
// The camera stands at (0, 0, −5) looking along +Z, 90° across the 400 × 500 window; the
// world's projection divides that angle by the aspect for the vertical field of view, so
// a point (x, y, 0) appears at column 200 + 40x and row 250 − 33.4y.

#include "NfviewTestSupport.h"
#include "toolbox/models/Animation.h"
#include "toolbox/models/RiggedModel.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{

namespace Models = Toolbox::Models;
using Corvelle::Tests::Picture;

constexpr float Pi = 3.14159265358979f;
constexpr std::uint32_t Background = 0x204060;
constexpr std::array<std::uint32_t, 3> BoneColours{0xFF0000, 0x00FF00, 0x0000FF};
const char* const BoneNames[3] = {"shoulder", "elbow", "hand"};

struct Point
{
    double x = 0, y = 0;
};

// Pixels per unit at depth 5: across, 200 ÷ tan(π/4) ÷ 5; upwards, 250 ÷ tan(π/4 ÷ 0.8) ÷ 5.
constexpr double Across = 40;
const double Upwards = 250 / std::tan(Pi / 4 / 0.8) / 5;

// The screen place of (x, y, 0).
Point OnScreen(Point world)
{
    return {200 + Across * world.x, 250 - Upwards * world.y};
}

// A pose of the arm as each bone's turn about z relative to its parent, in degrees; the
// bones are one unit apart along their parent's x axis. Returns the centre of each
// bone's strip (half a unit along the bone) in the world.
std::array<Point, 3> StripCentres(const std::array<float, 3>& turns)
{
    std::array<Point, 3> centres;
    Point joint;
    double angle = 0;
    for (std::size_t bone = 0; bone < 3; ++bone)
    {
        angle += turns[bone] * Pi / 180;
        centres[bone] = {joint.x + 0.5 * std::cos(angle), joint.y + 0.5 * std::sin(angle)};
        joint = {joint.x + std::cos(angle), joint.y + std::sin(angle)};
    }
    return centres;
}

// The centre of the picture's pixels of `colour` (each channel within 40), if there are any.
std::optional<Point> Centre(const Picture& picture, std::uint32_t colour, std::size_t& count)
{
    double sumX = 0, sumY = 0;
    count = 0;
    for (unsigned y = 0; y < picture.height; ++y)
        for (unsigned x = 0; x < picture.width; ++x)
        {
            std::uint32_t pixel = picture.At(x, y);
            bool near = true;
            for (int shift : {16, 8, 0})
                near = near && std::abs(int((pixel >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) <= 40;
            if (!near)
                continue;
            // Pixel centres: the pixel in column x covers [x, x + 1).
            sumX += x + 0.5;
            sumY += y + 0.5;
            ++count;
        }
    if (count == 0)
        return std::nullopt;
    return Point{sumX / double(count), sumY / double(count)};
}

class NfviewAnimationPictures : public Corvelle::Tests::NfviewTest
{
protected:
    NfviewAnimationPictures() : NfviewTest("nfview-arm-") {}

    void SetUp() override
    {
        NfviewTest::SetUp();
        if (HasFatalFailure())
            return;
        WriteArm();
        // "raise" lifts the whole arm a quarter turn at the shoulder; "bend" keeps the
        // upper arm along x and bends the elbow a quarter turn.
        WriteAnimation("data/raise", {90, 0, 0});
        WriteAnimation("data/bend", {0, 90, 0});
        WriteProp(false);
        WriteScene();
    }

    // "data/<name>.nfmat" over a 4 × 4 texture of one colour (0xRRGGBB).
    static void WriteMaterial(const std::string& name, std::uint32_t colour)
    {
        NfviewTest::WriteMaterial(name, 0xFF000000 | colour);
    }

    // Bone i rests at (i, 0, 0) and carries the strip x ∈ [i + 0.2, i + 0.8],
    // y ∈ [−0.15, 0.15], drawn from both sides, with its vertices wholly on that bone.
    void WriteArm()
    {
        Models::RiggedModel arm;
        arm.SetName(u"arm");
        arm.SetVertexFormat(&Models::GeoModel::PositionTexture(), Models::GeoModel::PositionTextureStride, 12);
        arm.SetIndexFormat(16, 36);
        arm.SetTransformationsPerVertex(4);
        arm.GetBones().resize(3);
        std::vector<float> vertices;
        std::vector<std::uint16_t> indices;
        for (std::uint32_t bone = 0; bone < 3; ++bone)
        {
            arm.GetBones()[bone].name = BoneNames[bone];
            arm.GetBones()[bone].bindMatrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, float(bone), 0, 0};
            float x0 = float(bone) + 0.2f, x1 = float(bone) + 0.8f;
            const float corners[4][2] = {{x0, -0.15f}, {x1, -0.15f}, {x1, 0.15f}, {x0, 0.15f}};
            for (const auto& corner : corners)
                vertices.insert(vertices.end(), {corner[0], corner[1], 0, 0.5f, 0.5f});
            std::uint16_t first = std::uint16_t(bone * 4);
            for (std::uint16_t index : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})
                indices.push_back(std::uint16_t(first + index));
            for (std::uint32_t corner = 0; corner < 4; ++corner)
            {
                // Entry 0: this bone with weight 1; the other three entries stay empty.
                const float one = 1;
                std::uint8_t* entry = arm.GetSkinData().data() + (bone * 4 + corner) * 4 * 8;
                std::memcpy(entry, &bone, 4);
                std::memcpy(entry + 4, &one, 4);
            }
            WriteMaterial(std::string(BoneNames[bone]), BoneColours[bone]);
            arm.SetMaterial(0, bone * 4, Korvane::Strings::FromUtf8(BoneNames[bone]));
        }
        std::memcpy(arm.GetVertices().data(), vertices.data(), vertices.size() * sizeof(float));
        std::memcpy(arm.GetIndices().data(), indices.data(), indices.size() * sizeof(std::uint16_t));
        arm.Save(*files, u"data/arm");
    }

    // A one-frame animation: each bone turned about z by its angle relative to its
    // parent, one unit along the parent's x axis.
    void WriteAnimation(const std::string& path, const std::array<float, 3>& turns)
    {
        Models::Animation animation;
        animation.SetName(u"pose");
        animation.SetFramesPerSecond(10);
        for (const char* name : BoneNames)
            animation.FindOrAddBone(name);
        animation.SetLength(1);
        for (std::int32_t bone = 0; bone < 3; ++bone)
        {
            auto& record = animation.GetBones()[std::size_t(animation.FindBone(BoneNames[bone]))];
            record.parent = bone == 0 ? -1 : animation.FindBone(BoneNames[bone - 1]);
            float half = turns[std::size_t(bone)] * Pi / 360;
            record.frames[0] = {bone == 0 ? 0.0f : 1.0f, 0, 0, 0, 0, std::sin(half), std::cos(half)};
        }
        animation.Save(*files, Korvane::Strings::FromUtf8(path));
    }

    static void WriteScene()
    {
        WriteText("data/scene.xml",
                  R"(<?xml version="1.0" encoding="utf-8"?>
<Scene><Meta><Background colour="FF204060"/></Meta><Entities>
<Entity type="Viewpoint" id="front"><Position location="0 0 -5" angles="0 0 1"/><Viewpoint fov="0.5"/></Entity>
<Entity type="Viewpoint" id="side"><Position location="-5 0 0" angles="1 0 0"/><Viewpoint fov="0.5"/></Entity>
<Entity type="AnimatedEntity" id="arm"><AnimatedEntity model="data/arm.nfobj"/></Entity>
<Entity type="StaticModel" id="prop"><StaticModel model="data/prop.nfobj"/></Entity>
</Entities></Scene>)");
    }

    // A yellow square in the plane x = 0, y ∈ [3, 4]: facing the "side" viewpoint with
    // z ∈ [−1, 1], or behind both cameras.
    void WriteProp(bool visibleFromSide)
    {
        WriteMaterial("prop", 0xFFFF00);
        float x = visibleFromSide ? 0.0f : -9.0f;
        float z0 = visibleFromSide ? -1.0f : -9.0f, z1 = visibleFromSide ? 1.0f : -8.0f;
        WriteQuad(u"prop", {x, 4, z0, 0, 0, x, 4, z1, 1, 0, x, 3, z1, 1, 1, x, 3, z0, 0, 1}, u"prop", u"data/prop");
    }

    // A run that writes no picture leaves none from an earlier run behind.
    static Picture Shoot(const std::string& arguments, int frames = 3)
    {
        std::filesystem::remove("shot.png");
        return ShootScene(arguments, frames);
    }
};

TEST_F(NfviewAnimationPictures, TheArmIsDrawnInEachAnimationAndInTheirHalfAndHalfBlend)
{
    const std::array<float, 3> raise{90, 0, 0}, bend{0, 90, 0};
    // The blend of two poses averages each bone's turn and offset relative to its
    // parent (both turns are about z, so the half-way slerp is the mean angle).
    std::array<float, 3> blend;
    for (std::size_t bone = 0; bone < 3; ++bone)
        blend[bone] = (raise[bone] + bend[bone]) / 2;

    struct Case
    {
        const char* arguments;
        std::array<float, 3> turns;
    };
    const Case cases[] = {
        {"--animation arm=data/raise.nfobj", raise},
        {"--animation arm=data/bend.nfobj", bend},
        {"--animation arm=data/raise.nfobj --blend arm=data/bend.nfobj", blend},
        // The same half and half reached from the other side, with an explicit weight.
        {"--animation arm=data/bend.nfobj --blend arm=data/raise.nfobj@0.5", blend},
        // A quarter of "bend" keeps three quarters of "raise".
        {"--animation arm=data/raise.nfobj --blend arm=data/bend.nfobj@0.25", {67.5f, 22.5f, 0}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.arguments);
        Picture picture = Shoot(test.arguments);
        ASSERT_EQ(picture.status, 0) << picture.errors;
        ASSERT_EQ(picture.width, 400u);
        std::array<Point, 3> expected = StripCentres(test.turns);
        for (std::size_t bone = 0; bone < 3; ++bone)
        {
            SCOPED_TRACE(BoneNames[bone]);
            std::size_t count = 0;
            std::optional<Point> centre = Centre(picture, BoneColours[bone], count);
            ASSERT_TRUE(centre.has_value()) << "the strip is not in the picture";
            // Each strip is 0.6 × 0.3 units.
            EXPECT_NEAR(double(count), 0.6 * 0.3 * Across * Upwards, 30);
            Point place = OnScreen(expected[bone]);
            EXPECT_NEAR(centre->x, place.x, 1.0);
            EXPECT_NEAR(centre->y, place.y, 1.0);
        }
    }
}

TEST_F(NfviewAnimationPictures, TheArmRestsInItsBindPoseWithoutAnAnimationAndTheViewpointCanBeChosen)
{
    WriteProp(true);
    Picture rest = Shoot("");
    ASSERT_EQ(rest.status, 0) << rest.errors;
    std::size_t count = 0;
    std::optional<Point> hand = Centre(rest, BoneColours[2], count);
    ASSERT_TRUE(hand.has_value());
    EXPECT_NEAR(hand->x, OnScreen({2.5, 0}).x, 1.0) << "the hand's strip along x, where the model put it";
    EXPECT_NEAR(hand->y, OnScreen({2.5, 0}).y, 1.0);
    EXPECT_EQ(rest.At(200, unsigned(OnScreen({0, 3.5}).y)), Background) << "the prop is seen edge on from the front";

    // From the side (at x = −5 looking along +x) the prop faces the camera: 2 × 1 units
    // centred on (0, 3.5).
    Picture side = Shoot("--viewpoint side");
    ASSERT_EQ(side.status, 0) << side.errors;
    std::optional<Point> prop = Centre(side, 0xFFFF00, count);
    ASSERT_TRUE(prop.has_value());
    EXPECT_NEAR(double(count), 2 * Across * Upwards, 100);
    EXPECT_NEAR(prop->x, 200, 1.0);
    EXPECT_NEAR(prop->y, OnScreen({0, 3.5}).y, 1.0);
}

// A fixed step of no time (the animation's first pose, held) or of very little: the
// picture is taken and the viewer ends. The world's fade to black before it ends used to
// run on the fixed step, so it never finished and the viewer stayed open for ever.
TEST_F(NfviewAnimationPictures, AStepOfNoTimeShowsTheFirstPoseAndEnds)
{
    for (const char* step : {"0", "0.0001"})
    {
        SCOPED_TRACE(step);
        std::filesystem::remove("shot.png");
        Picture picture =
            ShootScene(std::string("--animation arm=data/bend.nfobj --step ") + step, 3, 60);
        ASSERT_EQ(picture.status, 0) << "the viewer did not end: " << picture.errors;
        std::size_t count = 0;
        std::optional<Point> hand = Centre(picture, BoneColours[2], count);
        ASSERT_TRUE(hand.has_value());
        Point place = OnScreen(StripCentres({0, 90, 0})[2]);
        EXPECT_NEAR(hand->x, place.x, 1.0);
        EXPECT_NEAR(hand->y, place.y, 1.0);
    }
}

TEST_F(NfviewAnimationPictures, WrongNamesAndValuesEndWithAMessage)
{
    struct Case
    {
        const char* arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"--animation nobody=data/raise.nfobj", 1, "nobody"},
        {"--animation prop=data/raise.nfobj", 1, "prop"},
        {"--animation arm=data/missing.nfobj", 1, "data/missing.nfobj"},
        {"--viewpoint arm", 1, "arm"},
        {"--blend arm=data/bend.nfobj@1.5", 2, "weight"},
        {"--blend arm=data/bend.nfobj@0", 2, "weight"},
        {"--animation arm", 2, "ENTITY=PATH"},
        {"--step -1", 2, "--step"},
        {"--language Klingon", 1, "Klingon"},
        {"--language", 2, "--language needs a value"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.arguments);
        Picture picture = Shoot(test.arguments);
        EXPECT_EQ(picture.status, test.status);
        EXPECT_NE(picture.errors.find(test.message), std::string::npos) << picture.errors;
        EXPECT_FALSE(std::filesystem::exists("shot.png"));
    }
}

} // namespace
