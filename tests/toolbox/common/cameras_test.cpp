// Cameras: the lens read from scene files, the dolly camera's steering and drag, the
// director's camera switch, and a viewpoint's own vignetting shown only while that
// viewpoint is current.

#include "tests/toolbox/common/CommonSceneSupport.h"

#include "toolbox/entities/common/Director.h"
#include "toolbox/entities/common/DollyCam.h"
#include "toolbox/entities/common/Viewpoint.h"
#include "toolbox/entities/common/Vignetting.h"
#include "toolbox/entities/interfaces/ControlInput.h"

#include <cmath>

namespace Toolbox::Entities::Tests
{
namespace
{

using Common::DollyCam;
using Common::Viewpoint;
using Common::Vignetting;

class CamerasTest : public CommonScene
{
};

TEST_F(CamerasTest, LensSettingsComeFromTheViewpointElement)
{
    // Fixture adding nothing to CommonScene, so each test gets the scene folder and the linked
    // common entity types from its SetUp.
    Base::Scene* scene = LoadEntities("lens", R"(
        <Entity type="Viewpoint" id="wide"><Viewpoint fov="0.5" near="0.25" far="80" aspect="1.5" passepartout="12"/></Entity>
        <Entity type="Viewpoint" id="plain"/>
        <Entity type="DollyCam" id="dolly"><Viewpoint fov="0.25"/><DollyCam acceleration="4" drag="0.5"/></Entity>)");
    auto* wide = Named<Viewpoint>(scene, u"wide");
    ASSERT_NE(wide, nullptr);
    // The fov attribute is a multiple of π: 0.5 gives π/2 here, and 0.25 gives π/4 for the dolly
    // below.
    EXPECT_FLOAT_EQ(wide->GetFieldOfView(), 3.1415927f / 2.0f);
    EXPECT_FLOAT_EQ(wide->GetNear(), 0.25f);
    EXPECT_FLOAT_EQ(wide->GetFar(), 80.0f);
    EXPECT_FLOAT_EQ(wide->GetAspect(), 1.5f);
    EXPECT_EQ(wide->GetBorder(), 12);

    auto* plain = Named<Viewpoint>(scene, u"plain");
    // Without a Viewpoint child the field of view is 0.35 × π, while a viewpoint built in code
    // keeps 0.45 × π (1.4137167), so loading from XML replaces the constructed value.
    EXPECT_FLOAT_EQ(plain->GetFieldOfView(), 1.0995574f) << "the XML default, not the constructed value";
    EXPECT_FLOAT_EQ(plain->GetNear(), 1.0f);
    EXPECT_FLOAT_EQ(plain->GetFar(), 1000.0f);
    EXPECT_FLOAT_EQ(plain->GetAspect(), 0.0f);
    EXPECT_FLOAT_EQ(Viewpoint().GetFieldOfView(), 1.4137167f);

    auto* dolly = Named<DollyCam>(scene, u"dolly");
    ASSERT_NE(dolly, nullptr);
    EXPECT_FLOAT_EQ(dolly->GetFieldOfView(), 3.1415927f / 4.0f);
    EXPECT_FLOAT_EQ(dolly->GetAcceleration(), 4.0f);
    EXPECT_FLOAT_EQ(dolly->GetDrag(), 0.5f);
    // Rotation speed is not in the XML, so 1 is the dolly camera's default.
    EXPECT_FLOAT_EQ(dolly->GetRotationSpeed(), 1.0f);
    // wide comes first in the file, and the scene takes it as current without any SwitchCamera.
    EXPECT_EQ(scene->GetCurrentViewpoint(), static_cast<Interfaces::IViewpoint*>(wide)) << "the first viewpoint";
    EXPECT_NE(dynamic_cast<Interfaces::ISteeredViewpoint*>(static_cast<Interfaces::IViewpoint*>(dolly)), nullptr)
        << "the world steers it";
}

// The drag is the fraction of the velocity left after one second, whatever the frames.
TEST_F(CamerasTest, DragLeavesItsFractionOfTheVelocityAfterOneSecond)
{
    struct Case
    {
        float drag;
        int frames;
        float expectedSpeed;
    };
    // Drag 0.5 over 1, 10 and 33 frames must all end at 0.5. That matches each frame scaling the
    // velocity by drag raised to its frame time: ten frames of 0.1 s each multiply by 0.5^0.1 ≈
    // 0.933, and ten of those give 0.5.
    for (const Case& test : {Case{0.5f, 1, 0.5f}, Case{0.5f, 10, 0.5f}, Case{0.5f, 33, 0.5f}, Case{1.0f, 10, 1.0f},
                             Case{0.25f, 4, 0.25f}})
    {
        DollyCam camera;
        camera.SetDrag(test.drag);
        camera.SetVelocity({0.0f, 0.0f, 1.0f});
        Interfaces::FrameInfo frame;
        // The frame times of each case add up to exactly one second, so the expected speed is just
        // the drag.
        frame.frameTime = 1.0f / float(test.frames);
        for (int index = 0; index < test.frames; ++index)
            camera.PrepareRender(&frame);
        EXPECT_NEAR(camera.GetVelocity().z, test.expectedSpeed, 1e-4f) << "drag " << test.drag << ", " << test.frames
                                                                         << " frames";
        // With drag 1 the speed stays 1, so the position after one second shows the velocity is
        // integrated over frame time.
        if (test.drag == 1.0f)
        {
            EXPECT_NEAR(camera.GetPosition().z, 1.0f, 1e-4f) << "never slows: one unit in one second";
        }
    }
}

TEST_F(CamerasTest, KeysPushAlongTheCameraAxesAndTheMouseTurnsWithoutRoll)
{
    DollyCam camera;
    camera.SetAcceleration(2.0f);
    Interfaces::ControlInput input;
    Interfaces::FrameInfo frame;
    // Acceleration 2 × frame time 0.5 gives a velocity change of exactly one unit per Steer, which
    // is why each expected velocity is a unit axis.
    frame.frameTime = 0.5f;
    frame.controlInput = &input;

    // Unturned: forward is +Z, left −X, up +Y. Only held keys (state 3) count.
    struct Case
    {
        std::uint16_t key;
        Base::Vector3 velocity;
    };
    for (const Case& test : {Case{'W', {0, 0, 1}}, Case{'S', {0, 0, -1}}, Case{'A', {-1, 0, 0}}, Case{'D', {1, 0, 0}},
                             Case{'Q', {0, 1, 0}}, Case{'E', {0, -1, 0}}})
    {
        // The velocity is reset in each case so that one Steer's push is measured alone.
        camera.SetVelocity({});
        // A pressed W is added beside the held key each time. Were it counted, the W case would
        // reach 2 and the S case 0, so the cases show pressed keys are ignored.
        input.firstKeys = {{test.key, Korvane::Input::KeyState::Held, nullptr},
                           {'W', Korvane::Input::KeyState::Pressed, nullptr}};
        camera.Steer(&frame);
        EXPECT_NEAR(camera.GetVelocity().x, test.velocity.x, 1e-5f) << char(test.key);
        EXPECT_NEAR(camera.GetVelocity().y, test.velocity.y, 1e-5f) << char(test.key);
        EXPECT_NEAR(camera.GetVelocity().z, test.velocity.z, 1e-5f) << char(test.key);
    }

    // A quarter turn to the side, then a pitch: the x axis stays level.
    input.firstKeys.clear();
    camera.SetRotationSpeed(0.1f);
    input.cursorMovement = {-157, 0}; // yaw = 0.01 × 157 ≈ π/2
    camera.Steer(&frame);
    // Forward (0,0,1) taken through the world matrix points along ±X after a yaw of about π/2; the
    // sign is left unchecked.
    Base::Matrix4 turned = camera.GetWorldMatrix();
    Base::Vector3 forward = Base::Matrices::TransformDirection({0, 0, 1}, turned);
    EXPECT_NEAR(std::abs(forward.x), 1.0f, 1e-3f) << "a quarter turn about the vertical";
    input.cursorMovement = {30, 10}; // five steps: 0.5 rad of pitch
    for (int index = 0; index < 5; ++index)
        camera.Steer(&frame);
    Base::Matrix4 rotation = camera.GetWorldMatrix();
    Base::Vector3 right = Base::Matrices::TransformDirection({1, 0, 0}, rotation);
    Base::Vector3 up = Base::Matrices::TransformDirection({0, 1, 0}, rotation);
    // The right axis keeps zero height after yaw and then pitch, so pitch never tilts it; up.y > 0
    // shows the camera is not upside down after 0.5 rad of pitch.
    EXPECT_NEAR(right.y, 0.0f, 1e-5f) << "no roll";
    EXPECT_GT(up.y, 0.0f);
    // Right stays unit length and perpendicular to up, so the rotation stays orthonormal over
    // repeated Steer calls.
    EXPECT_NEAR(right.Length(), 1.0f, 1e-4f);
    EXPECT_NEAR(Base::Vector3::Dot(right, up), 0.0f, 1e-4f);
}

TEST_F(CamerasTest, SwitchCameraChangesTheCurrentViewpointAndANonViewpointClearsIt)
{
    // A TestProbe sits among the viewpoints so that switching to a named entity that is not a
    // viewpoint can be tested.
    Base::Scene* scene = LoadEntities("director", R"(
        <Entity type="Viewpoint" id="first"/>
        <Entity type="Viewpoint" id="second"/>
        <Entity type="TestProbe" id="probe"/>
        <Entity type="Director" id="director"/>)");
    auto* second = Named<Viewpoint>(scene, u"second");
    auto* director = Named<Common::Director>(scene, u"director");
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(director->GetScene(), scene);
    // The director only handles events and has nothing to draw.
    EXPECT_FALSE(director->GetRenderSettings()->IsRendable());

    // The trigger is queued with no sender and handled during the next RunFrame, so the current
    // viewpoint is checked after that frame.
    scene->QueueTriggerNow(nullptr, u"director", "SwitchCamera", u"Camera: second");
    RunFrame(scene, 0.02f);
    EXPECT_EQ(scene->GetCurrentViewpoint(), static_cast<Interfaces::IViewpoint*>(second));

    scene->QueueTriggerNow(nullptr, u"director", "SwitchCamera", u"Camera: probe");
    RunFrame(scene, 0.02f);
    EXPECT_EQ(scene->GetCurrentViewpoint(), nullptr) << "a probe is no viewpoint";

    scene->QueueTriggerNow(nullptr, u"director", "SwitchCamera", u"Camera: first");
    RunFrame(scene, 0.02f);
    EXPECT_EQ(scene->GetCurrentViewpoint(), static_cast<Interfaces::IViewpoint*>(Named<Viewpoint>(scene, u"first")));
    // "Other: 1" holds no Camera key, so the name looked up is empty and no viewpoint is found.
    scene->QueueTriggerNow(nullptr, u"director", "SwitchCamera", u"Other: 1");
    RunFrame(scene, 0.02f);
    EXPECT_EQ(scene->GetCurrentViewpoint(), nullptr) << "no \"Camera\": the empty name";
}

TEST_F(CamerasTest, OnlyTheCurrentViewpointsVignettingIsDrawn)
{
    // Each viewpoint carries a Vignetting child, with the outline colour written once as hex and
    // once as decimal.
    Base::Scene* scene = LoadEntities("vignettes", R"(
        <Entity type="Viewpoint" id="first"><Viewpoint><Vignetting><Outline colour="0xFF00FF00"/></Vignetting></Viewpoint></Entity>
        <Entity type="Viewpoint" id="second"><Viewpoint><Vignetting><Outline colour="255"/></Vignetting></Viewpoint></Entity>)");
    auto* first = Named<Viewpoint>(scene, u"first");
    auto* second = Named<Viewpoint>(scene, u"second");
    ASSERT_NE(first->GetVignetting(), nullptr);
    ASSERT_NE(second->GetVignetting(), nullptr);
    EXPECT_EQ(first->GetVignetting()->GetParent(), first);
    EXPECT_EQ(first->GetVignetting()->GetOutlineColour(), 0xFF00FF00u) << "read from the copied element";
    EXPECT_EQ(second->GetVignetting()->GetOutlineColour(), 255u);
    // Two viewpoints and two vignettings: each nested Vignetting element becomes its own entity in
    // the scene.
    EXPECT_EQ(scene->GetEntities().size(), 4u) << "each vignetting joined the scene";

    // Only the first viewpoint is current, so after one frame its vignetting is shown and the
    // other is hidden.
    RunFrame(scene, 0.02f);
    EXPECT_FALSE(first->GetVignetting()->IsHidden());
    EXPECT_TRUE(second->GetVignetting()->IsHidden());
    // The post list is read after a second frame and holds only the shown vignetting.
    RunFrame(scene, 0.02f);
    ASSERT_EQ(scene->GetPostList().size(), 1u);
    EXPECT_EQ(scene->GetPostList()[0], first->GetVignetting());

    // Switching by hand, without the director, swaps which vignetting is hidden on the next frame.
    scene->SetCurrentViewpoint(second);
    RunFrame(scene, 0.02f);
    EXPECT_TRUE(first->GetVignetting()->IsHidden());
    EXPECT_FALSE(second->GetVignetting()->IsHidden());
    ASSERT_EQ(scene->GetPostList().size(), 1u);
    EXPECT_EQ(scene->GetPostList()[0], second->GetVignetting());
}

} // namespace
} // namespace Toolbox::Entities::Tests
