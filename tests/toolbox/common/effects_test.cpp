// Screen effects: fader layers, their colours and their fades over scaled time; the
// noise's offset per frame; where the glare's sprites go and when they are not drawn;
// the fixed passes and priorities; the sky-box marker's scale.

#include "tests/toolbox/common/CommonSceneSupport.h"

#include "core/collections/KeyValues.h"
#include "io/XmlNode.h"
#include "platform/graphics/States.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/common/Fader.h"
#include "toolbox/entities/common/Glare.h"
#include "toolbox/entities/common/Noise.h"
#include "toolbox/entities/common/SkyboxRef.h"
#include "toolbox/entities/common/Vignetting.h"

#include <memory>

namespace Toolbox::Entities::Tests
{
namespace
{

using Common::Fader;
using Common::Glare;
using Korvane::Collections::KeyValues;

// Parses "Key: value" pairs separated by semicolons into KeyValues that the caller owns; every use
// in this file passes true as the second argument.
std::unique_ptr<KeyValues> Values(const char16_t* text)
{
    return std::unique_ptr<KeyValues>(KeyValues::ParseText(text, true));
}

// A fader that read an entity element without a "Fader" child.
void LoadBare(Fader& fader)
{
    // A bare Entity node, so LoadXml sees no Fader child and gets no loading interface.
    Korvane::IO::XmlNode element(u"Entity");
    fader.LoadXml(&element, nullptr);
}

// Runs the fader's scheduled update alone, with frameTime as scaled seconds and frameTimeMs
// truncated, so 0.5 s gives 500 ms.
void Advance(Fader& fader, float seconds)
{
    Interfaces::FrameInfo frame;
    frame.frameTime = seconds;
    frame.frameTimeMs = std::int32_t(seconds * 1000.0f);
    // No scene is involved, so one call is exactly one step of the fade.
    fader.RunScheduledUpdate(&frame);
}

class EffectsTest : public CommonScene
{
};

TEST_F(EffectsTest, FadeToBlackHalfWayAfterOneSecondAndIdleAtTheEnd)
{
    Base::Scene* scene = LoadEntities("fade", R"(<Entity type="Fader" id="fader"/>)");
    auto* fader = Named<Fader>(scene, u"fader");
    ASSERT_NE(fader, nullptr);
    EXPECT_TRUE(fader->PlanLayers().empty()) << "without settings nothing is drawn";
    // Colours are [alpha, red, green, blue] in 0..1, as the settings test shows with FF00FF00
    // becoming {1, 0, 1, 0}.
    EXPECT_EQ(fader->GetCurrentColour(Fader::Fade), (Fader::Colour{0, 0, 0, 0}));

    // Black fade colour with full alpha and opacity 1, reached over 2 seconds.
    scene->QueueTriggerNow(nullptr, u"fader", "FadeTo", u"FadeColour: FF000000; Opacity: 1; FadeTime: 2");
    RunFrame(scene, 0.0f); // delivered; the fade starts with the next scaled time
    for (int frame = 0; frame < 4; ++frame)
        RunFrame(scene, 0.25f);
    // Four frames of 0.25 s are 1 s of the 2 s fade, so opacity and the fade colour's alpha are
    // both half way from 0 to 1.
    EXPECT_NEAR(fader->GetOpacity(), 0.5f, 1e-5f);
    EXPECT_NEAR(fader->GetCurrentColour(Fader::Fade)[0], 0.5f, 1e-5f);
    std::vector<Fader::LayerDraw> layers = fader->PlanLayers();
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].layer, Fader::Fade);
    // The drawn alpha is opacity 0.5 × amount 0.5 = 0.25, and 0.25 × 255 = 63.75 becomes 63, which
    // is 0x3F.
    EXPECT_EQ(layers[0].colour, 0x3F000000u) << "alpha 0.25 × 255 truncated";
    EXPECT_TRUE(fader->IsFading());

    for (int frame = 0; frame < 4; ++frame)
        RunFrame(scene, 0.25f);
    // Four more frames finish the 2 s, and fading stops with the targets reached.
    EXPECT_FLOAT_EQ(fader->GetOpacity(), 1.0f);
    EXPECT_FALSE(fader->IsFading());
    ASSERT_EQ(fader->PlanLayers().size(), 1u);
    EXPECT_EQ(fader->PlanLayers()[0].colour, 0xFF000000u) << "fully black";
    EXPECT_EQ(fader->GetScheduledUpdateDelay(), Base::IEntity::NoScheduledUpdate) << "idle asks for nothing";
}

TEST_F(EffectsTest, TargetsWithoutATimeMoveNothingAndAShortTimeEndsOnTheNextFrame)
{
    Fader fader;
    LoadBare(fader);
    // A target with no FadeTime changes the targets but leaves the current values where they are.
    auto values = Values(u"AddColour: FF102030; Opacity: 1");
    fader.OnFadeTo(nullptr, nullptr, values.get());
    Advance(fader, 0.5f);
    // Half a second passes and opacity stays 0, so without a time nothing moves.
    EXPECT_EQ(fader.GetOpacity(), 0.0f);
    EXPECT_EQ(fader.GetCurrentColour(Fader::Add)[0], 0.0f);
    EXPECT_FLOAT_EQ(fader.GetTargetColour(Fader::Add)[0], 1.0f);

    auto quick = Values(u"FadeTime: 0.01");
    fader.OnFadeTo(nullptr, nullptr, quick.get());
    // A 0.01 s fade under a 0.1 s step does not overshoot: the current values are set to the
    // targets and fading stops.
    Advance(fader, 0.1f);
    EXPECT_FLOAT_EQ(fader.GetOpacity(), 1.0f) << "the targets reached at once";
    EXPECT_FALSE(fader.IsFading());

    // A running fade goes on when properties without a time are set meanwhile.
    auto slow = Values(u"Opacity: 0; FadeTime: 1");
    // Opacity goes back to 0 over 1 s, and half of that passes before the properties below are
    // set.
    fader.OnFadeTo(nullptr, nullptr, slow.get());
    Advance(fader, 0.5f);
    auto set = Values(u"currentAddColour: FF000000; Inset: 4");
    fader.OnSetFadeProperties(nullptr, nullptr, set.get());
    // Setting properties leaves the remaining 0.5 s of the running fade untouched.
    EXPECT_NEAR(fader.GetTimeLeft(), 0.5f, 1e-6f);
    EXPECT_EQ(fader.GetInset(), 4);
    Advance(fader, 0.5f);
    // The second half reaches the target of 0, so the fade was neither restarted nor cut short.
    EXPECT_NEAR(fader.GetOpacity(), 0.0f, 1e-6f);
}

TEST_F(EffectsTest, SettingsKeysApplyInOrderSoPrefixedKeysWin)
{
    // Keys apply left to right. A plain key sets both current and target, and a later current or
    // target key overwrites just one of them.
    Base::Scene* scene = LoadEntities("settings", R"(
        <Entity type="Fader" id="fader"><Fader settings="FadeColour: 80FF0000; targetFadeColour: FF00FF00; Opacity: 0.5; currentOpacity: 0.75; targetOpacity: 0.25; MultiplyColour: 40112233"/></Entity>)");
    auto* fader = Named<Fader>(scene, u"fader");
    EXPECT_FLOAT_EQ(fader->GetOpacity(), 0.75f) << "current overrides the plain key";
    EXPECT_FLOAT_EQ(fader->GetTargetOpacity(), 0.25f);
    Fader::Colour fade = fader->GetCurrentColour(Fader::Fade);
    // Hex 80 is 128, so the current fade alpha from 80FF0000 is 128/255 and its red is 1.
    EXPECT_NEAR(fade[0], 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(fade[1], 1.0f);
    // targetFadeColour FF00FF00 replaced only the target.
    EXPECT_EQ(fader->GetTargetColour(Fader::Fade), (Fader::Colour{1, 0, 1, 0}));
    EXPECT_EQ(fader->GetTargetColour(Fader::Multiply), fader->GetCurrentColour(Fader::Multiply))
        << "an unset target is a copy of the current colour";
    // Subtract is never named, so its target stays zero.
    EXPECT_EQ(fader->GetTargetColour(Fader::Subtract), (Fader::Colour{0, 0, 0, 0}));
    EXPECT_FALSE(fader->IsFading()) << "settings carry no time";
}

TEST_F(EffectsTest, LayersDrawInTheirOrderWithTheirBlendsAndColours)
{
    Fader fader;
    LoadBare(fader);
    // Opacity 0.5 with four colours, whose alphas give each layer's amount.
    auto values = Values(u"SubtractColour: FFFF8100; MultiplyColour: 99000000; AddColour: 33FF0000; "
                         u"FadeColour: FF00FF00; Opacity: 0.5");
    fader.OnSetFadeProperties(nullptr, nullptr, values.get());
    std::vector<Fader::LayerDraw> layers = fader.PlanLayers();
    // Every amount and the opacity are above zero, so all four layers are planned, in the order
    // subtract, multiply, add, fade.
    ASSERT_EQ(layers.size(), 4u);
    namespace Blend = Korvane::Graphical::BlendFactor;
    // Subtract: RGB × opacity × amount, reverse subtract, one/one.
    EXPECT_EQ(layers[0].layer, Fader::Subtract);
    EXPECT_EQ(layers[0].blendOperation, 3u);
    // FFFF8100 with amount 1 and opacity 0.5: red 255 × 0.5 = 127.5 → 0x7F, green 129 × 0.5 = 64.5
    // → 0x40, blue 0.
    EXPECT_EQ(layers[0].colour, 0x007F4000u);
    // Multiply: c + (1 − opacity × amount)(1 − c) with c = 0, amount 0.6.
    EXPECT_EQ(layers[1].layer, Fader::Multiply);
    EXPECT_EQ(layers[1].sourceBlend, Blend::DestinationColour);
    EXPECT_EQ(layers[1].destinationBlend, Blend::Zero);
    // Hex 99 is 153, so the amount is 153/255 = 0.6. Then 1 − 0.5 × 0.6 = 0.7, and 0.7 × 255 =
    // 178.5 truncates to 0xB2 in each channel.
    EXPECT_EQ(layers[1].colour, 0x00B2B2B2u);
    // Add: RGB × amount × opacity.
    EXPECT_EQ(layers[2].layer, Fader::Add);
    // Hex 33 is 51, so the amount is 0.2, and red is 255 × 0.2 × 0.5 = 25.5 → 0x19.
    EXPECT_EQ(layers[2].colour, 0x00190000u);
    // Fade: RGB with alpha = opacity × amount.
    EXPECT_EQ(layers[3].layer, Fader::Fade);
    EXPECT_EQ(layers[3].sourceBlend, Blend::SourceAlpha);
    // Alpha is 0.5 × 1 × 255 = 127.5 → 0x7F, and the RGB of FF00FF00 passes through unchanged.
    EXPECT_EQ(layers[3].colour, 0x7F00FF00u);

    // Alpha 00 sets the add layer's amount to 0, while opacity goes to 1 for the others.
    auto hide = Values(u"currentAddColour: 00FFFFFF; currentOpacity: 1");
    fader.OnSetFadeProperties(nullptr, nullptr, hide.get());
    EXPECT_EQ(fader.PlanLayers().size(), 3u) << "a layer whose amount is 0 is left out";
    auto off = Values(u"Opacity: 0");
    fader.OnSetFadeProperties(nullptr, nullptr, off.get());
    EXPECT_TRUE(fader.PlanLayers().empty()) << "opacity 0 hides every layer";
}

TEST_F(EffectsTest, EffectsSitInTheirPassesAtTheirPriorities)
{
    // Every effect type once, a glare marked notPost, and three sky-box markers that differ in
    // whether the scale, or the element itself, is given.
    Base::Scene* scene = LoadEntities("passes", R"(
        <Entity type="Noise" id="noise"><Noise material="fx/grain" inset="3"/></Entity>
        <Entity type="Fader" id="fader"/>
        <Entity type="Glare" id="post"><Glare size="2" power="0.5" colour="123456"/></Entity>
        <Entity type="Glare" id="inside"><Glare size="2" power="1" notPost="true"/></Entity>
        <Entity type="Vignetting" id="vignette"><Vignetting><Overlay material="fx/vignette"/></Vignetting></Entity>
        <Entity type="SkyboxRef" id="sky"><SkyboxRef scale="0.5"/></Entity>
        <Entity type="SkyboxRef" id="bare"><SkyboxRef/></Entity>
        <Entity type="SkyboxRef" id="none"/>)");
    // Returns −1 for an entity whose render settings are not a post-pass kind, so such entities
    // can be told apart.
    auto priority = [&](const char16_t* name) {
        auto* settings = dynamic_cast<Base::IEntity::IRenderSettingsRendablePost*>(
            scene->FindByName(OptionalWString(name))->GetRenderSettings());
        return settings ? settings->GetPriority() : -1;
    };
    EXPECT_EQ(priority(u"vignette"), 0);
    EXPECT_EQ(priority(u"post"), 1073741823);
    EXPECT_EQ(priority(u"noise"), 2147483647);
    EXPECT_EQ(priority(u"fader"), 2147483647);
    auto* inside = Named<Glare>(scene, u"inside");
    EXPECT_TRUE(inside->IsInScene());
    EXPECT_TRUE(inside->GetRenderSettings()->IsRendable());
    EXPECT_FALSE(inside->GetRenderSettings()->IsPost());
    EXPECT_FALSE(inside->GetRenderSettings()->IsBackground());
    // colour="123456" holds only RGB, and the alpha byte reads as FF.
    EXPECT_EQ(Named<Glare>(scene, u"post")->GetColour(), 0xFF123456u) << "alpha forced to 255";
    EXPECT_EQ(Named<Common::Noise>(scene, u"noise")->GetInset(), 3);
    EXPECT_EQ(*Named<Common::Vignetting>(scene, u"vignette")->GetOverlayPath(), u"fx/vignette");

    // One frame builds the post list from the entities' render settings.
    RunFrame(scene, 0.02f);
    std::vector<std::string> post;
    // The notPost glare is absent, leaving four post entities in rising priority.
    for (IEntity* entity : scene->GetPostList())
        post.push_back(NameOf(entity));
    // The later of two equal priorities is drawn first.
    EXPECT_EQ(post, (std::vector<std::string>{"vignette", "post", "fader", "noise"}));

    // scale="0.5" is read as given. An element without scale reads 0, and with no SkyboxRef child
    // at all the scale stays 1.
    EXPECT_FLOAT_EQ(Named<Common::SkyboxRef>(scene, u"sky")->GetScale(), 0.5f);
    EXPECT_FLOAT_EQ(Named<Common::SkyboxRef>(scene, u"bare")->GetScale(), 0.0f);
    EXPECT_FLOAT_EQ(Named<Common::SkyboxRef>(scene, u"none")->GetScale(), 1.0f);
}

TEST_F(EffectsTest, NoiseTakesANewOffsetEveryFrameAndTilesEvery128Pixels)
{
    // Two calls in a row for a 640 × 384 screen, made through the static function with no scene.
    Common::Noise::TextureWindow first = Common::Noise::NextTextureWindow(640, 384);
    Common::Noise::TextureWindow second = Common::Noise::NextTextureWindow(640, 384);
    // 640 / 128 = 5 and 384 / 128 = 3, so the window size counts texture repeats across the
    // screen.
    EXPECT_FLOAT_EQ(first.width, 5.0f);
    EXPECT_FLOAT_EQ(first.height, 3.0f);
    // Consecutive calls must differ in at least one coordinate.
    EXPECT_TRUE(first.u != second.u || first.v != second.v);
    for (const auto& window : {first, second})
    {
        EXPECT_GE(window.u, 0.0f);
        EXPECT_LE(window.u, 1.0f);
        EXPECT_GE(window.v, 0.0f);
        EXPECT_LE(window.v, 1.0f);
    }
}

// A camera at the origin looking along +Z with a 90° field of view and aspect 2.
Base::RenderContext CameraAtOrigin()
{
    // Only aspect and viewProjection are set, and they are what the glare placement reads.
    Base::RenderContext context;
    context.aspect = 2.0f;
    // Near 1 and far 100 keep the glares at distance 10 inside the view volume.
    context.viewProjection = Base::Matrices::Perspective(3.1415927f / 2.0f, 2.0f, 1.0f, 100.0f);
    return context;
}

TEST_F(EffectsTest, GlareSpritesFaceTheCameraAndVanishBehindItOrWithoutSizeOrPower)
{
    // One glare in front of the camera, one behind it, and two in front with zero size or zero
    // power.
    Base::Scene* scene = LoadEntities("glares", R"(
        <Entity type="Glare" id="ahead"><Position location="0 0 10"/><Glare size="2" power="1.5"/></Entity>
        <Entity type="Glare" id="behind"><Position location="0 0 -10"/><Glare size="2" power="1"/></Entity>
        <Entity type="Glare" id="small"><Position location="0 0 10"/><Glare size="0" power="1"/></Entity>
        <Entity type="Glare" id="weak"><Position location="0 0 10"/><Glare size="2" power="0"/></Entity>)");
    Base::RenderContext context = CameraAtOrigin();

    auto* ahead = Named<Glare>(scene, u"ahead");
    std::optional<Glare::ScreenSprite> sprite = ahead->PlaceOnScreen(context);
    ASSERT_TRUE(sprite.has_value());
    // Centre at the middle of the screen; half-height = projected length of 2 upright
    // units at distance 10 (w = 10), times the power.
    float projected = 2.0f * context.viewProjection.m[1][1] / 10.0f;
    // The sprite's full height is twice the half-height: 2 × projected × power 1.5.
    EXPECT_NEAR(sprite->y1 - sprite->y0, 2.0f * projected * 1.5f, 1e-3f);
    // Width in screen units times the aspect 2 equals the height, so the sprite is square in
    // pixels.
    EXPECT_NEAR((sprite->x1 - sprite->x0) * context.aspect, sprite->y1 - sprite->y0, 1e-4f) << "square on screen";
    // x0 = −x1, so a glare straight ahead gives a sprite centred on screen.
    EXPECT_NEAR(sprite->x0 + sprite->x1, 0.0f, 1e-5f);

    // At z = −10 the glare lies behind the camera, so no sprite is placed.
    EXPECT_FALSE(Named<Glare>(scene, u"behind")->PlaceOnScreen(context).has_value());
    for (const char16_t* name : {u"small", u"weak"})
    {
        // Zero size or zero power gives no sprite, neither on screen nor in the scene.
        EXPECT_FALSE(Named<Glare>(scene, name)->PlaceOnScreen(context).has_value());
        EXPECT_FALSE(Named<Glare>(scene, name)->PlaceInScene(context).has_value());
    }

    std::optional<Glare::SceneSprite> facing = ahead->PlaceInScene(context);
    ASSERT_TRUE(facing.has_value());
    // Size 2 × power 1.5 / 2 = 1.5 for both half-axes.
    EXPECT_NEAR(facing->right.Length(), 1.5f, 1e-5f) << "half of size × power";
    EXPECT_NEAR(facing->up.Length(), 1.5f, 1e-5f);
    // With the glare straight ahead on +Z the sight line runs along Z, so both axes lie in the XY
    // plane.
    EXPECT_NEAR(facing->right.z, 0.0f, 1e-5f) << "perpendicular to the line of sight";
    EXPECT_NEAR(facing->up.z, 0.0f, 1e-5f);
    EXPECT_NEAR(facing->centre.z, 10.0f, 1e-5f);
}

} // namespace
} // namespace Toolbox::Entities::Tests
