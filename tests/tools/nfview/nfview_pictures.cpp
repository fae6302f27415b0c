// Pictures of small fixture scenes drawn by nfview: each test writes its scene, models,
// textures and materials into a folder of its own, runs `nfview SCENE --shot FILE` there
// (SDL's offscreen driver) and checks pixel values at known places of the picture.
//
// The window is the game's 400 × 500. The camera of most scenes stands at (0, 0, −5)
// looking along +Z with a horizontal field of view of π/2, so a point (x, y, 0) appears
// at column 200 + 40x; rows are checked only along the middle row 250 and the edges.

#include "NfviewTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

using Corvelle::Tests::Picture;

std::string Hex(std::uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%06X", colour & 0xFFFFFF);
    return text;
}

// Each channel within `tolerance` of the expected one.
::testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected, int tolerance = 3)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return ::testing::AssertionFailure() << Hex(actual) << " is not near " << Hex(expected);
    return ::testing::AssertionSuccess();
}

class NfviewPictures : public Corvelle::Tests::NfviewTest
{
protected:
    NfviewPictures() : NfviewTest("nfview-") {}

    // "data/<name>.nfobj": the square [x0, x1] × [y0, y1] at depth z, both faces, with
    // u running left to right and v top to bottom, drawn with material "<material>".
    void WriteSquare(const std::string& name, float x0, float y0, float x1, float y1, float z,
                     const std::string& material)
    {
        WriteQuad(u"square", {x0, y1, z, 0, 0, x1, y1, z, 1, 0, x1, y0, z, 1, 1, x0, y0, z, 0, 1},
                  Korvane::Strings::FromUtf8(material), Korvane::Strings::FromUtf8("data/" + name));
    }

    // The camera of the fixtures: at (0, 0, −5), looking along +Z, 90° across.
    static std::string Camera()
    {
        return R"(<Entity type="Viewpoint" id="camera"><Position location="0 0 -5" angles="0 0 1"/><Viewpoint fov="0.5"/></Entity>)";
    }

    static std::string Model(const std::string& name, const std::string& extra = "")
    {
        return "<Entity type=\"StaticModel\" id=\"" + name +
               "\"><Position location=\"0 0 0\" angles=\"0 0 1\"/><StaticModel model=\"data/" + name +
               ".nfobj\"/></Entity>" + extra;
    }

    void WriteScene(const std::string& entities, std::uint32_t background = 0xFF204060)
    {
        WriteText("data/scene.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Scene><Meta><Background colour=\"" +
                                        Hex(background) + "\"/></Meta><Entities>" + entities +
                                        "</Entities></Scene>");
    }

    // Runs nfview on the scene and reads its picture.
    static Picture Shoot(int frames = 5) { return ShootScene("", frames); }
};

#define ASSERT_SHOT(picture)                                                                                           \
    ASSERT_EQ((picture).status, 0) << (picture).errors;                                                                \
    ASSERT_EQ((picture).width, 400u);                                                                                  \
    ASSERT_EQ((picture).height, 500u)

TEST_F(NfviewPictures, ColouredAndTexturedModelsAppearWhereTheCameraSeesThem)
{
    WriteMaterial("red", 0xFFFF0000);
    // Left half yellow, right half cyan.
    WriteMaterial("halves", 0, "", [](unsigned x, unsigned) { return x < 2 ? 0xFFFFFF00u : 0xFF00FFFFu; });
    WriteSquare("left", -3, -1, -1, 1, 0, "red");
    WriteSquare("right", 1, -1, 3, 1, 0, "halves");
    WriteScene(Camera() + Model("left") + Model("right"));
    Picture picture = Shoot();
    ASSERT_SHOT(picture);
    EXPECT_TRUE(Near(picture.At(120, 250), 0xFF0000)) << "the red square, x = −2";
    EXPECT_TRUE(Near(picture.At(250, 250), 0xFFFF00)) << "the textured square's left half, x = 1.25";
    EXPECT_TRUE(Near(picture.At(310, 250), 0x00FFFF)) << "its right half, x = 2.75";
    EXPECT_TRUE(Near(picture.At(200, 250), 0x204060)) << "the background between them";
    EXPECT_TRUE(Near(picture.At(5, 5), 0x204060));
}

TEST_F(NfviewPictures, ASceneWithoutAViewpointIsSeenFromADollyCameraAtTheOrigin)
{
    WriteMaterial("red", 0xFFFF0000);
    WriteSquare("ahead", -1, -1, 1, 1, 5, "red");
    WriteScene(Model("ahead"));
    Picture picture = Shoot();
    ASSERT_SHOT(picture);
    EXPECT_TRUE(Near(picture.At(200, 250), 0xFF0000));
    EXPECT_TRUE(Near(picture.At(5, 250), 0x204060));
}

TEST_F(NfviewPictures, AFaderAtHalfOpacityHalvesThePictureInsideItsInset)
{
    WriteMaterial("red", 0xFFFF0000);
    WriteSquare("left", -3, -1, -1, 1, 0, "red");
    WriteScene(Camera() + Model("left") +
               R"(<Entity type="Fader"><Fader settings="FadeColour: FF000000; Opacity: 0.5; Inset: 10"/></Entity>)");
    Picture picture = Shoot();
    ASSERT_SHOT(picture);
    EXPECT_TRUE(Near(picture.At(120, 250), 0x7F0000)) << "red under half black";
    EXPECT_TRUE(Near(picture.At(200, 250), 0x102030)) << "the background under half black";
    EXPECT_TRUE(Near(picture.At(5, 250), 0x204060)) << "the 10-pixel frame stays undrawn";
    EXPECT_TRUE(Near(picture.At(200, 495), 0x204060));
    EXPECT_TRUE(Near(picture.At(11, 250), 0x102030));
}

TEST_F(NfviewPictures, AVignetteMultipliesItsOverlayAndOutlinesTheEdge)
{
    // A grey overlay in a multiplying material: the picture keeps half of every channel.
    WriteMaterial("shade", 0xFF808080, R"(<Shading transparent="true" mode="multiply"/>)");
    WriteScene(Camera() +
               R"(<Entity type="Vignetting"><Vignetting><Overlay material="data/shade"/><Outline colour="0xFF00FF00"/></Vignetting></Entity>)",
               0xFFC08040);
    Picture picture = Shoot();
    ASSERT_SHOT(picture);
    EXPECT_TRUE(Near(picture.At(200, 250), 0x604020, 4)) << "background × grey";
    EXPECT_TRUE(Near(picture.At(200, 0), 0x00FF00)) << "the outline's top edge";
    EXPECT_TRUE(Near(picture.At(0, 250), 0x00FF00)) << "its left edge";
    EXPECT_TRUE(Near(picture.At(399, 250), 0x00FF00)) << "its right edge";
    EXPECT_TRUE(Near(picture.At(200, 499), 0x00FF00)) << "its bottom edge";
    EXPECT_TRUE(Near(picture.At(2, 250), 0x604020, 4));
}

TEST_F(NfviewPictures, AGlareShowsOverTheGeometryInFrontOfItUnlessItIsInTheScene)
{
    WriteMaterial("red", 0xFFFF0000);
    WriteMaterial("glow", 0xFFFFFFFF);
    WriteSquare("wall", -1, -1, 1, 1, -2, "red");
    auto glare = [](const std::string& id, const std::string& extra) {
        return "<Entity type=\"Glare\" id=\"" + id +
               R"("><Position location="0 0 0"/><Glare material="data/glow" size="1" power="1" colour="00FF00")" + extra +
               "/></Entity>";
    };
    WriteScene(Camera() + Model("wall") + glare("light", ""));
    Picture onScreen = Shoot();
    ASSERT_SHOT(onScreen);
    EXPECT_TRUE(Near(onScreen.At(200, 250), 0x00FF00)) << "over the wall that hides the light";
    EXPECT_TRUE(Near(onScreen.At(200 + 60, 250), 0xFF0000)) << "the wall beside the sprite (half width 8 pixels)";

    WriteScene(Camera() + Model("wall") + glare("light", " notPost=\"true\""));
    Picture inScene = Shoot();
    ASSERT_SHOT(inScene);
    EXPECT_TRUE(Near(inScene.At(200, 250), 0xFF0000)) << "inside the scene the wall hides it";

    WriteScene(Camera() + glare("light", " notPost=\"true\""));
    Picture inOpenScene = Shoot();
    ASSERT_SHOT(inOpenScene);
    EXPECT_TRUE(Near(inOpenScene.At(200, 250), 0x00FF00)) << "a camera-facing sprite where nothing hides it";
}

TEST_F(NfviewPictures, GrainTilesItsTextureOverThePictureInsideItsInset)
{
    // A multiplying grain of white and half-grey texels in a checker of 2 × 2 texels:
    // every pixel inside the inset is the background or half of it, and both show.
    WriteMaterial("grain", 0, R"(<Shading transparent="true" mode="multiply"/>)",
                  [](unsigned x, unsigned y) { return ((x / 2 + y / 2) % 2) ? 0xFF808080u : 0xFFFFFFFFu; });
    WriteScene(Camera() + R"(<Entity type="Noise"><Noise material="data/grain" inset="10"/></Entity>)", 0xFFC08040);
    Picture picture = Shoot();
    ASSERT_SHOT(picture);
    int full = 0, half = 0;
    for (unsigned y = 10; y < 490; y += 7)
        for (unsigned x = 10; x < 390; x += 7)
        {
            std::uint32_t pixel = picture.At(x, y);
            if (Near(pixel, 0xC08040, 4))
                ++full;
            else if (Near(pixel, 0x604020, 4))
                ++half;
            else
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << Hex(pixel);
        }
    EXPECT_GT(full, 100);
    EXPECT_GT(half, 100);
    for (unsigned x : {0u, 5u, 9u})
        EXPECT_TRUE(Near(picture.At(x, 250), 0xC08040)) << "the inset stays free, column " << x;
}

TEST_F(NfviewPictures, AFailingSceneEndsWithItsErrorOnStandardError)
{
    WriteScene(Camera() + R"(<Entity type="NoSuchThing" id="x"/>)");
    Picture unknown = Shoot();
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.errors.find("NoSuchThing"), std::string::npos) << unknown.errors;
    EXPECT_FALSE(std::filesystem::exists("shot.png"));

    WriteScene(Camera() + Model("missing"));
    Picture missing = Shoot();
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.errors.find("data/missing.nfobj"), std::string::npos) << missing.errors;
}

} // namespace
