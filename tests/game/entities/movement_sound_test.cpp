// The movement sound in a scene: its sound entities made from its "Sound" elements and
// parented, volumes that follow how fast an object turns, the first frame taking the
// directions for every sound, the fade to 0 after "StopGenerating", and an object that
// is not in the scene reported once and left out.

#include "game/entities/MovementSound.h"
#include "tests/game/entities/GameSceneSupport.h"
#include "toolbox/entities/common/SoundEntity.h"

#include <cmath>

namespace Corvel::Worlds::Tests
{
namespace
{

using Toolbox::Entities::Base::IEntity;
using Toolbox::Entities::Base::Quaternion;

// Builds the unit quaternion (x, y, z, w) for a turn about +y from half angles; for 0.2 radians
// that is y = sin 0.1 ≈ 0.0998 and w = cos 0.1 ≈ 0.995.
Quaternion TurnedAboutY(float radians)
{
    return {0.0f, std::sin(radians / 2), 0.0f, std::cos(radians / 2)};
}

class MovementSoundTest : public GameScene
{
};

TEST_F(MovementSoundTest, VolumesFollowTheTurningAndFadeOutAfterStopGenerating)
{
    Toolbox::Entities::Base::Scene* scene = nullptr;
    // The scene is loaded inside the counted call so that the one report naming the object
    // «missing» falls within it; reports made outside the lambda would not be counted.
    int reports = ReportsDuring("\u00ABmissing\u00BB",
                                [&]
                                {
                                    scene = LoadEntities("movement", R"(
            <Entity type="TestProbe" id="door"/>
            <Entity type="MovementSound" id="creaks"><MovementSound startGenerating="true">
              <Sound parent="door"><File path="creak.wav" id="creak"/>
                <Response object="door" gain="1" max="5" power="1" minus="0"/></Sound>
              <Sound><Response object="missing" gain="1" max="5" power="1"/>
                <Response object="door$hinge" gain="2" max="5" power="1"/></Sound>
            </MovementSound></Entity>)");
                                });
    EXPECT_EQ(reports, 1);
    auto* creaks = Named<MovementSound>(scene, u"creaks");
    auto& sounds = creaks->GetSounds();
    // The first Sound keeps its one response; the second lists two, one naming an object absent
    // from the scene.
    ASSERT_EQ(sounds.size(), 2u);
    ASSERT_EQ(sounds[1].responses.size(), 1u) << "the missing object is left out";
    IEntity* door = scene->FindByName(u"door");
    EXPECT_EQ(sounds[0].entity->GetParent(), door);
    EXPECT_EQ(sounds[0].entity->GetSubSounds().size(), 1u) << "the sound read its own element";
    std::vector<IEntity*> made;
    // Both Sound elements, the parented one and the one without a parent, have to appear as Sound
    // entities of the scene.
    scene->FindByType(made, u"Sound");
    EXPECT_EQ(made.size(), 2u) << "both sounds are entities of the scene";
    EXPECT_TRUE(creaks->IsGenerating());

    const float dt = 0.05f;
    float angle = 0.0f;
    door->SetRotation(TurnedAboutY(angle));
    // On this first call the door has not turned yet, and both volumes must stay at 0 because the
    // frame is used only to record directions.
    creaks->Follow(dt);
    EXPECT_EQ(sounds[0].volume, 0.0f) << "the first frame only takes the directions";
    EXPECT_EQ(sounds[1].volume, 0.0f) << "for every sound, not only the first";
    EXPECT_FALSE(creaks->IsFirstFrame());

    // 0.2 radians a frame: each response wants |gain × (cos 0.2 − 1) / 2| / dt.
    const float wanted = (1.0f - std::cos(0.2f)) * 0.5f / dt;
    // Forty frames of the same 0.2 radian turn give the volume time to settle near `wanted`, which
    // is checked to within 2%.
    for (int frame = 0; frame < 40; ++frame)
    {
        angle += 0.2f;
        door->SetRotation(TurnedAboutY(angle));
        creaks->Follow(dt);
    }
    EXPECT_NEAR(sounds[0].volume, wanted, wanted * 0.02f);
    // The remaining response of the second sound has gain 2, so it settles at twice `wanted`, with
    // twice the tolerance.
    EXPECT_NEAR(sounds[1].volume, 2 * wanted, wanted * 0.04f);
    EXPECT_FLOAT_EQ(sounds[0].entity->GetGain(), sounds[0].volume) << "set on the sound at once";

    EXPECT_TRUE(creaks->HandleEvent("StopGenerating", nullptr, nullptr, nullptr));
    EXPECT_FALSE(creaks->IsGenerating());
    // Per-frame factor that takes a volume down to 0.00005 of itself over one second of frames;
    // with dt = 0.05, ln 0.00005 × 0.05 ≈ −0.495, so each frame keeps about 0.61.
    const float keep = std::pow(0.00005f, dt);
    for (int frame = 0; frame < 5; ++frame)
    {
        float before = sounds[0].volume;
        angle += 0.2f; // still turning, but nothing is generated
        door->SetRotation(TurnedAboutY(angle));
        creaks->Follow(dt);
        EXPECT_NEAR(sounds[0].volume, before * keep, 1e-6f) << "frame " << frame;
        EXPECT_FLOAT_EQ(sounds[0].entity->GetGain(), sounds[0].volume);
    }
    // About five more seconds of frames at 0.61 a frame bring any settled volume below 1e-6.
    for (int frame = 0; frame < 100; ++frame)
        creaks->Follow(dt);
    EXPECT_LT(sounds[0].volume, 1e-6f);

    // Starting again must make the next frame a first frame, which takes directions afresh instead
    // of comparing them with the old ones.
    EXPECT_TRUE(creaks->HandleEvent("StartGenerating", nullptr, nullptr, nullptr));
    EXPECT_TRUE(creaks->IsFirstFrame());
    creaks->Follow(0.0f);
    EXPECT_TRUE(creaks->IsFirstFrame()) << "a frame without time does nothing";
}

} // namespace
} // namespace Corvel::Worlds::Tests
