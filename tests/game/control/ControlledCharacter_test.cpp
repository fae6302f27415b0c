// The controlled character as an entity of a real scene (read from a scene file by a
// world without a window): its "Control" element, the voice in the group
// "SoundGroups$Voice" and the icon overlay it adds, key presses of the frame's input
// switching gestures with their animations on its own "Base" track and on the extras'
// entities, and its triggers reaching the named entities through the scene.

#include "game/control/ControlledCharacter.h"
#include "game/control/ControlledOverlay.h"
#include "game/control/MovementsFile.h"
#include "tests/game/control/ControlTestSupport.h"
#include "tests/toolbox/common/CommonSceneSupport.h"
#include "toolbox/entities/common/AnimationMixer.h"
#include "toolbox/entities/common/SoundEntity.h"
#include "toolbox/entities/common/SoundGroups.h"
#include "toolbox/entities/interfaces/ControlInput.h"

#include <gtest/gtest.h>

namespace Toolbox::Entities::Tests
{
namespace
{

using Corvel::Worlds::ControlledCharacter;
using Corvel::Worlds::ControlledOverlay;

// The names of the animation tracks a mixer plays, in walk order.
std::vector<std::string> PlayingTracks(Common::AnimationMixer* mixer)
{
    // Walks the track list from the root through Next and keeps only animation tracks.
    std::vector<std::string> names;
    for (auto* track = mixer->GetRoot(); track; track = track->Next())
        if (track->IsAnimationTrack())
            names.push_back(track->GetName());
    return names;
}

bool Plays(Common::AnimationMixer* mixer, const std::string& name)
{
    auto names = PlayingTracks(mixer);
    return std::find(names.begin(), names.end(), name) != names.end();
}

class ControlledCharacterScene : public CommonScene
{
protected:
    void SetUp() override
    {
        CommonScene::SetUp();
        WriteHostFile("m.xml", Korvane::Tests::FixtureText("small.movements.xml"));
        WriteHostFile("t.xml", Korvane::Tests::FixtureText("small.thoughts.xml"));
        // A scene that holds a Voice sound group, probes that receive triggers, an animated glass
        // for Drink's extra, and the hero whose Control element points at the fixtures.
        scene = LoadEntities(
            "kitchen",
            "<Entity type=\"SoundGroups\" id=\"SoundGroups\"><SoundGroups><Group name=\"Voice\" "
            "gain=\"0.5\"/>"
            "</SoundGroups></Entity>"
            "<Entity type=\"TestProbe\" id=\"subtitles\"/><Entity type=\"TestProbe\" id=\"table\"/>"
            "<Entity type=\"AnimatedEntityCV\" id=\"glass\"><AnimatedEntity/></Entity>"
            "<Entity type=\"ControlledCharacter\" id=\"hero\"><AnimatedEntity/>"
            "<Control movements=\"./m.xml\" thoughts=\"./t.xml\" "
            "subtitles=\"subtitles\"/></Entity>");
        hero = Named<ControlledCharacter>(scene, u"hero");
        ASSERT_NE(hero, nullptr);
    }

    // The keys go in as the frame's firstKeys, which is the list the character reads. Update then
    // runs, followed by PrepareRender.
    void Frame(float seconds, std::vector<Korvane::Input::KeyRecord> keys = {})
    {
        Interfaces::ControlInput input;
        input.firstKeys = std::move(keys);
        Interfaces::FrameInfo frame;
        frame.world = world.get();
        frame.frameTime = seconds;
        frame.frameTimeMs = std::int32_t(seconds * 1000.0f + 0.5f);
        frame.controlInput = &input;
        scene->Update(&frame);
        scene->PrepareRender(&frame);
    }

    static Korvane::Input::KeyRecord Press(char letter)
    {
        return {Corvel::Worlds::GestureKeyCode(char16_t(letter)), Korvane::Input::KeyState::Pressed,
                nullptr};
    }

    Probe* Subtitles() { return Named<Probe>(scene, u"subtitles"); }

    Base::Scene* scene = nullptr;
    ControlledCharacter* hero = nullptr;
};

TEST_F(ControlledCharacterScene, ReadsItsControlElementAndAddsItsVoiceAndOverlay)
{
    EXPECT_TRUE(hero->IsType(u"ControlledCharacter"));
    EXPECT_TRUE(hero->IsType(u"AnimatedEntityCV"));
    EXPECT_TRUE(hero->IsType(u"IEntity"));
    EXPECT_EQ(hero->GetMovementsPath(), u"./m.xml");
    EXPECT_EQ(hero->GetThoughtsPath(), u"./t.xml");
    EXPECT_EQ(hero->GetSubtitlesName(), u"subtitles");
    ASSERT_EQ(hero->GetControl().GetGestures().size(), 6u);
    EXPECT_EQ(hero->GetControl().GetThoughts().size(), 5u);

    Common::SoundEntity* voice = hero->GetVoice();
    ASSERT_NE(voice, nullptr);
    EXPECT_NE(std::find(scene->GetEntities().begin(), scene->GetEntities().end(), voice),
              scene->GetEntities().end());
    EXPECT_FLOAT_EQ(voice->GetGain(), 4.0f);
    ASSERT_NE(voice->GetGroup(), nullptr);
    // The voice has a single master, the Voice group of the scene's SoundGroups entity.
    const auto& masters = voice->GetGroup()->GetMasters();
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(masters[0].entity, Named<Common::SoundGroups>(scene, u"SoundGroups"));
    EXPECT_EQ(masters[0].name, u"Voice");

    ControlledOverlay* overlay = hero->GetOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->IsType(u"ControlledOverlay"));
    EXPECT_EQ(overlay->GetCharacter(), hero);
    // The overlay is set to render as a post pass.
    EXPECT_TRUE(overlay->GetRenderSettings()->IsPost());

    // The icon entities and extras are found by name; an extra's entity must animate.
    auto& control = hero->GetControl();
    // Icon entities and extras are resolved against scene entities by their ids.
    EXPECT_EQ(control.FindGesture(u"Rest")->iconEntity, Named<IEntity>(scene, u"table"));
    EXPECT_EQ(control.FindGesture(u"Rest")->iconHelper, "top");
    EXPECT_EQ(control.FindGesture(u"Drink")->extras[0].entity, Named<IEntity>(scene, u"glass"));
}

TEST_F(ControlledCharacterScene, KeysOfTheFrameSwitchGesturesAndTheirAnimations)
{
    // Loading the scene already entered the start gesture and started its animation.
    EXPECT_TRUE(Plays(hero->GetMixer(), "Rest"));
    Frame(0.1f, {Press('d')});
    EXPECT_EQ(hero->GetControl().GetCurrentGesture()->name, u"Drink");
    EXPECT_TRUE(Plays(hero->GetMixer(), "Drink"));
    // The mixer's root track is "Base".
    EXPECT_EQ(hero->GetMixer()->GetRoot()->GetName(), "Base");
    auto* glass = Named<Common::AnimatedEntity>(scene, u"glass");
    EXPECT_TRUE(Plays(glass->GetMixer(), "./anims/glass_drink"));
    Frame(0.1f, {Press('r')});
    EXPECT_TRUE(Plays(glass->GetMixer(), "./anims/glass_rest"));
    // A held key does not switch again.
    Frame(0.1f, {{Corvel::Worlds::GestureKeyCode(u'd'), Korvane::Input::KeyState::Held, nullptr}});
    EXPECT_EQ(hero->GetControl().GetCurrentGesture()->name, u"Rest");
}

TEST_F(ControlledCharacterScene, ThoughtsReachTheSubtitlesThroughTheScene)
{
    // Without a resource manager no line can be heard: each is shown for a reading time.
    for (int frame = 0; frame < 12; ++frame)
        Frame(0.1f);
    std::vector<std::string> events;
    std::string subtitle;
    for (const auto& received : Subtitles()->received)
    {
        events.push_back(received.event);
        if (received.event == "PushSubtitle")
            subtitle = received.values;
        EXPECT_EQ(received.source, "hero");
    }
    // The probe sees exactly one Hide and then one Push, both from "hero".
    EXPECT_EQ(events, (std::vector<std::string>{"HideSubtitles", "PushSubtitle"}));
    // Through the scene, the values reach the probe as "Text=…;" and not in the control's "Text:"
    // form.
    EXPECT_EQ(subtitle, "Text=The kitchen is quiet.;");
}

} // namespace
} // namespace Toolbox::Entities::Tests

namespace Toolbox::Entities::Tests
{
namespace
{

TEST_F(ControlledCharacterScene, IconAnchorsAreProjectedAndDividedOnlyInFront)
{
    Corvel::Worlds::Gesture gesture;
    gesture.iconOffset = {0.5f, 0.25f, 1.0f};
    Base::Matrix4 halving = Base::Matrix4::Identity();
    halving.m[3][3] = 2.0f; // w = 2 for every point
    float x = 0, y = 0;
    // The point (0.5, 0.25, 1) gets w = 2 from this matrix and divides to (0.25, 0.125).
    ControlledOverlay::ProjectAnchor(gesture, halving, x, y);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.125f);
    // With z negative no division happens, so x stays 0.5.
    gesture.iconOffset.z = -1.0f; // behind: no division
    ControlledOverlay::ProjectAnchor(gesture, halving, x, y);
    EXPECT_FLOAT_EQ(x, 0.5f);
    // The icon entity's world matrix moves the anchor.
    gesture.iconOffset = {0.0f, 0.0f, 1.0f};
    // The table's world position (1, −1, 0) plus the offset, under an identity projection, puts
    // the anchor at (1, −1).
    gesture.iconEntity = Named<IEntity>(scene, u"table");
    gesture.iconEntity->SetPosition({1.0f, -1.0f, 0.0f});
    ControlledOverlay::ProjectAnchor(gesture, Base::Matrix4::Identity(), x, y);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, -1.0f);
}

TEST_F(ControlledCharacterScene, IconsStayStillUntilTheOverlayHasDrawnWithACamera)
{
    auto& control = hero->GetControl();
    // Even with a desire set, frames without a camera draw leave every icon's size and position at
    // zero.
    control.FindGesture(u"Drink")->desire = 1.0f;
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.1f);
    for (const auto& gesture : control.GetGestures())
    {
        EXPECT_FLOAT_EQ(gesture->iconSize, 0.0f);
        EXPECT_FLOAT_EQ(gesture->iconPosition[0], 0.0f);
    }
}

} // namespace
} // namespace Toolbox::Entities::Tests
