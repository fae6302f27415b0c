// Animated entities on a real device: a jointed arm of three bones (a skinned model and
// two animations written with the engine's own writers) read from its XML element,
// posed by its default animation, switched by "SetAnimation" and "SetMaterial" from the
// next frame on, blended half and half, followed by entities attached to its bones, and
// drawn as a skeleton by the debug entity.

#include "io/XmlDocument.h"
#include "io/XmlNode.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/VertexBuffer.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/VertexBuffer.h"
#include "tests/toolbox/animation/AnimationTestSupport.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/entity/technical/EntityFactoryRegistry.h"
#include "toolbox/entities/base/resources/RiggedModel.h"
#include "toolbox/entities/base/resources/RiggedModelRef.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/common/AnimatedEntity.h"
#include "toolbox/entities/common/AnimationDebugEntity.h"
#include "toolbox/entities/common/AnimationMixer.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/models/RiggedModel.h"

#include <FreeImage.h>
#include <cmath>
#include <cstring>

namespace Korvane::Tests
{
namespace
{

namespace Base = Toolbox::Entities::Base;
namespace Models = Toolbox::Models;
using Toolbox::Entities::Common::AnimatedEntity;
using Toolbox::Entities::Common::AnimationDebugEntity;
using Toolbox::Entities::Common::AnimationMixer;
using Matrix = AnimationMixer::Matrix;

constexpr float Half = 0.70710678f;

// A turn about z by `degrees` (row vectors: x goes towards y), then a move.
Matrix Turned(float degrees, float x, float y)
{
    float radians = degrees * 3.14159265358979f / 180;
    float c = std::cos(radians), s = std::sin(radians);
    return {c, s, 0, -s, c, 0, 0, 0, 1, x, y, 0};
}

Matrix HelperMatrix(Base::IEntity& entity, std::string_view name)
{
    Base::Matrix4x3 helper = entity.GetHelperMatrix(name);
    Matrix matrix;
    std::memcpy(matrix.data(), helper.m, sizeof helper.m);
    return matrix;
}

class AnimatedEntityTest : public AnimationResources
{
protected:
    void SetUp() override
    {
        AnimationResources::SetUp();
        loading.resourceMan = resources.get();
        frame.resourceMan = resources.get();
        std::filesystem::create_directories("chars");
        std::filesystem::create_directories("anims");
        WriteArm();
        // "raise" lifts the whole arm a quarter turn at the shoulder; "bend" keeps the
        // upper arm still and bends the elbow a quarter turn.
        WriteAnimation(files, u"./anims/raise", 10,
                       {{"shoulder", std::nullopt, {TurnedAboutZ(90)}},
                        {"elbow", "shoulder", {At(1, 0, 0)}},
                        {"hand", "elbow", {At(1, 0, 0)}}});
        WriteAnimation(files, u"./anims/bend", 10,
                       {{"shoulder", std::nullopt, {TurnedAboutZ(0)}},
                        {"elbow", "shoulder", {TurnedAboutZ(90, 1)}},
                        {"hand", "elbow", {At(1, 0, 0)}}});
    }

    void TearDown() override
    {
        if (entity)
            entity->UnloadResources(&loading);
        entity.reset();
        for (Base::IResource* resource : held)
            resource->Release();
        AnimationResources::TearDown();
    }

    // Three vertices along x, one on each bone, bound at x = 0, 1 and 2; material
    // alternative 0 is "skin", alternative 1 "paint".
    void WriteArm()
    {
        Models::RiggedModel model;
        model.SetName(u"arm");
        model.SetIndexFormat(16, 3);
        const std::uint16_t indices[] = {0, 1, 2};
        std::memcpy(model.GetIndices().data(), indices, sizeof indices);
        model.SetVertexFormat(&Models::GeoModel::PositionTexture(), 20, 3);
        const char* names[] = {"shoulder", "elbow", "hand"};
        model.GetBones().resize(3);
        model.SetTransformationsPerVertex(4);
        for (std::uint32_t bone = 0; bone < 3; ++bone)
        {
            model.GetBones()[bone].name = names[bone];
            model.GetBones()[bone].bindMatrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, float(bone), 0, 0};
            const float vertex[5] = {float(bone) + 0.5f, 0, 0, 0, 0};
            std::memcpy(model.GetVertices().data() + bone * 20, vertex, 20);
            const float one = 1;
            std::memcpy(model.GetSkinData().data() + bone * 32, &bone, 4);
            std::memcpy(model.GetSkinData().data() + bone * 32 + 4, &one, 4);
        }
        model.SetMaterial(0, 0, u"skin");
        model.SetMaterial(1, 0, u"paint");
        model.Save(files, u"./chars/arm");

        FIBITMAP* image = FreeImage_Allocate(4, 4, 32);
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, image, "chars/skin.png"));
        FreeImage_Unload(image);
        WriteHostFile("chars/skin.nfmat",
                      "<?xml version=\"1.0\"?>\n<M><Textures albedo=\"skin.png\"/></M>");
        WriteHostFile("chars/paint.nfmat",
                      "<?xml version=\"1.0\"?>\n<M><Textures albedo=\"skin.png\"/></M>");
    }

    // An entity element as a scene file holds it.
    void Describe(const char* debug, const char16_t* animation)
    {
        document = std::make_unique<IO::XmlDocument>(u"Entity");
        IO::XmlNode* root = document->GetRoot();
        root->SetAttribute(u"type", u"AnimatedEntity");
        root->SetAttribute(u"id", u"arm");
        IO::XmlNode* settings = root->AddChild(u"AnimatedEntity");
        settings->SetAttribute(u"model", u"chars/arm.nfobj");
        if (debug)
            settings->SetAttribute(u"debug", Strings::FromUtf8(debug));
        if (animation)
            settings->AddChild(u"Animation")->SetAttribute(u"default", animation);
    }

    // Creates the entity through its factory, reads the element and waits for the
    // model and the default animation.
    void Load(const char* debug = nullptr, const char16_t* animation = u"anims/raise.nfobj")
    {
        Describe(debug, animation);
        entity.reset(static_cast<AnimatedEntity*>(
            Base::Technical::EntityFactoryRegistry::Create(u"AnimatedEntity")));
        ASSERT_TRUE(entity->IsType(u"AnimatedEntity"));
        entity->LoadXml(document->GetRoot(), &loading);
        entity->LoadResources(&loading);
        entity->SceneActivated();
        ASSERT_TRUE(Eventually(
            [&]
            {
                resources->Update();
                return resources->IsAllLoaded() || entity->HaveResourcesFailed();
            }));
        ASSERT_TRUE(entity->AreResourcesLoaded())
            << Utf8(Debug::Exception::DescribeOrEmpty(entity->GetResourceError()));
    }

    // One frame of `seconds`: the resource manager's step, then the pose.
    void Frame(float seconds)
    {
        resources->Update();
        frame.frameTime = seconds;
        entity->PrepareRender(&frame);
    }

    void Send(const char* event, const std::u16string& values)
    {
        std::unique_ptr<Collections::KeyValues> parsed(
            Collections::KeyValues::ParseText(values, true));
        EXPECT_TRUE(entity->HandleEvent(event, &frame, nullptr, parsed.get()));
    }

    Base::Animation* Preload(const std::u16string& path)
    {
        held.push_back(LoadAnimation(path));
        return static_cast<Base::Animation*>(held.back());
    }

    Toolbox::Entities::Interfaces::LoadingInterface loading{nullptr, nullptr, nullptr, false};
    Toolbox::Entities::Interfaces::FrameInfo frame;
    std::unique_ptr<IO::XmlDocument> document;
    std::unique_ptr<AnimatedEntity> entity;
    std::vector<Base::IResource*> held;
};

// The poses of the two animations and of the half-and-half blend, whose local turns and
// offsets are the averages of the two.
const Matrix RaisedHand = Turned(90, 0, 2);
const Matrix BentHand = Turned(90, 1, 1);
const Matrix BlendedElbow = Turned(90, Half, Half);
const Matrix BlendedHand = Turned(90, Half, 1 + Half);

TEST_F(AnimatedEntityTest, TheDefaultAnimationFadesInAndHelpersFollowThePose)
{
    Load();
    ASSERT_NE(entity->GetMixer(), nullptr);
    EXPECT_NE(entity->GetMixer()->FindTrack("Default"), nullptr);
    EXPECT_EQ(entity->GetDefaultAnimationPath(), u"anims/raise.nfobj");

    // Before any track carries weight every bone rests in its bind pose.
    Frame(0);
    ExpectMatrixNear(HelperMatrix(*entity, "hand"), Turned(0, 2, 0));
    // The default fade takes 2.5 seconds; past it the arm is raised.
    Frame(3);
    ExpectMatrixNear(HelperMatrix(*entity, "hand"), RaisedHand, 1e-5f);
    ExpectMatrixNear(HelperMatrix(*entity, "nothing"), Turned(0, 0, 0));

    // An entity attached to the hand ("arm$hand") is placed by the hand's pose.
    Base::IEntity child;
    child.SetPosition({0.5f, 0, 0});
    child.SetParent(entity.get());
    child.SetParentHelper(std::string("hand"));
    Base::Vector3 place = Base::Matrices::GetTranslation(child.GetWorldMatrix());
    EXPECT_NEAR(place.x, 0, 1e-5f);
    EXPECT_NEAR(place.y, 2.5f, 1e-5f);
}

TEST_F(AnimatedEntityTest, SetAnimationTakesEffectFromTheNextFrameAndBlendsHalfAndHalf)
{
    Load();
    // Both stay loaded while tracks come and go.
    Preload(u"anims/bend.nfobj");
    Preload(u"anims/raise.nfobj");
    Frame(3);

    // Without a fade the next frame is the new animation.
    Send("SetAnimation", u"Path: anims/bend.nfobj; Speed: 0");
    ExpectMatrixNear(HelperMatrix(*entity, "hand"), RaisedHand, 1e-5f);
    Frame(0.01f);
    ExpectMatrixNear(HelperMatrix(*entity, "hand"), BentHand, 1e-5f);

    // A one-second cross-fade back to "raise", looked at half way.
    Send("SetAnimation", u"Path: anims/raise.nfobj; Speed: 1");
    Frame(0.5f);
    ExpectMatrixNear(HelperMatrix(*entity, "elbow"), BlendedElbow, 1e-5f);
    ExpectMatrixNear(HelperMatrix(*entity, "hand"), BlendedHand, 1e-5f);

    // The frame skinned the instance: the hand vertex (0.5 past its bind point) is
    // where the blended hand puts it.
    float hand[3];
    std::memcpy(hand, entity->GetModel()->GetVertexBuffer()->GetDeviceObject()->Contents() + 2 * 20,
                12);
    EXPECT_NEAR(hand[0], Half, 1e-5f);
    EXPECT_NEAR(hand[1], 1.5f + Half, 1e-5f);

    // A "SetAnimation" without "Path" changes nothing.
    AnimationMixer& mixer = *entity->GetMixer();
    AnimationMixer::Track* before = mixer.GetRoot()->GetFirstChild();
    Send("SetAnimation", u"Speed: 0");
    EXPECT_EQ(mixer.GetRoot()->GetFirstChild(), before);
}

TEST_F(AnimatedEntityTest, SetMaterialDrawsTheAlternativeFromTheNextFrame)
{
    Load();
    Base::RiggedModelRef* model = entity->GetModel();
    ASSERT_NE(model, nullptr);
    Send("SetMaterial", u"Alternative: 1;");
    EXPECT_EQ(entity->GetMaterialAlternative(), 1);
    EXPECT_EQ(model->GetSelectedAlternative(), 0) << "not before the next frame is drawn";

    GPU::Device* device = graphics->GetDevice();
    Graphical::DeviceUse use(*graphics);
    ASSERT_EQ(device->BeginScene(), GPU::Result::Ok);
    Frame(0.1f);
    Base::RenderContext context(device);
    entity->Render(&context);
    ASSERT_EQ(device->EndScene(), GPU::Result::Ok);
    EXPECT_EQ(model->GetSelectedAlternative(), 1);
}

TEST_F(AnimatedEntityTest, AnEntityWithoutItsElementIsRefused)
{
    IO::XmlDocument bare(u"Entity");
    AnimatedEntity refused;
    try
    {
        refused.LoadXml(bare.GetRoot(), &loading);
        ADD_FAILURE() << "loaded without an AnimatedEntity element";
    }
    catch (Debug::Exception* thrown)
    {
        std::unique_ptr<Debug::Exception> owned(thrown);
        EXPECT_EQ(Utf8(thrown->GetMessage()), "No AnimatedEntity node.");
    }
    refused.UnloadResources(&loading);
}

TEST_F(AnimatedEntityTest, TheDebugEntityDrawsTheSkeletonAsLines)
{
    Load("yes");
    // Without a scene there is nobody to own a debug entity.
    EXPECT_EQ(entity->GetDebugEntity(), nullptr);
    Frame(3); // raised: shoulder at the origin, elbow at (0, 1), hand at (0, 2)

    AnimationMixer& mixer = *entity->GetMixer();
    std::vector<AnimationDebugEntity::LineVertex> lines =
        AnimationDebugEntity::SkeletonLines(mixer);
    ASSERT_EQ(lines.size(), 24u);
    auto line = [&](const char* bone) { return lines.data() + mixer.FindBone(bone) * 8; };
    // The root bone starts at the origin; the others at their parent.
    EXPECT_EQ(line("shoulder")[0].colour, AnimationDebugEntity::OriginColour);
    EXPECT_EQ(line("shoulder")[1].colour, AnimationDebugEntity::RootEndColour);
    const AnimationDebugEntity::LineVertex* hand = line("hand");
    EXPECT_EQ(hand[0].colour, AnimationDebugEntity::ParentEndColour);
    EXPECT_NEAR(hand[0].y, 1, 1e-5f);
    EXPECT_EQ(hand[1].colour, AnimationDebugEntity::ChildEndColour);
    EXPECT_NEAR(hand[1].y, 2, 1e-5f);
    // The hand's x axis points up (the arm is turned a quarter), its y axis to -x.
    EXPECT_EQ(hand[2].colour, AnimationDebugEntity::AxisXColour);
    EXPECT_NEAR(hand[3].y, 3, 1e-5f);
    EXPECT_EQ(hand[4].colour, AnimationDebugEntity::AxisYColour);
    EXPECT_NEAR(hand[5].x, -1, 1e-5f);
    EXPECT_EQ(hand[7].colour, AnimationDebugEntity::AxisZColour);
    EXPECT_NEAR(hand[7].z, 1, 1e-5f);

    // Drawn on the device, the arm scaled into view: the line from the shoulder to the
    // elbow runs up the middle of the picture; a corner stays clear.
    AnimationDebugEntity debug;
    debug.LoadResources(&loading);
    ASSERT_TRUE(debug.AreResourcesLoaded());
    debug.AddMixer(&mixer);
    debug.AddMixer(&mixer);
    EXPECT_EQ(debug.GetMixers().size(), 1u);
    GPU::Device* device = graphics->GetDevice();
    GPU::Image picture;
    {
        Graphical::DeviceUse use(*graphics);
        std::lock_guard<GPU::DeviceMutex> hold(device->Mutex());
        graphics->Clear(Graphical::ClearFlags::Target | Graphical::ClearFlags::Depth, 0xFF000000u,
                        1.0f);
        ASSERT_EQ(device->BeginScene(), GPU::Result::Ok);
        GPU::Matrix scale = GPU::Matrix::Identity();
        scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = 0.4f;
        device->SetTransform(GPU::TransformType::World, scale);
        device->SetTransform(GPU::TransformType::View, GPU::Matrix::Identity());
        device->SetTransform(GPU::TransformType::Projection, GPU::Matrix::Identity());
        Base::RenderContext context(device);
        debug.Render(&context);
        ASSERT_EQ(device->EndScene(), GPU::Result::Ok);
        ASSERT_EQ(device->ReadBackBuffer(picture), GPU::Result::Ok);
    }
    ASSERT_EQ(picture.width, 64u);
    // Rows count from the top: clip y 0.2 is a little above the middle.
    std::uint32_t onTheArm = picture.Pixel(32, 25) | picture.Pixel(31, 25);
    EXPECT_NE(onTheArm & 0x00FFFFFFu, 0u) << std::hex << onTheArm;
    EXPECT_EQ(picture.Pixel(4, 60) & 0x00FFFFFFu, 0u) << std::hex << picture.Pixel(4, 60);
    debug.UnloadResources(&loading);

    // In a scene the entity makes one debug entity, listing its mixer once, however often
    // its resources are asked for; the scene owns it and outlives the entity's unload.
    Base::Scene scene(u"scene", nullptr);
    Toolbox::Entities::Interfaces::LoadingInterface inScene(&scene, nullptr, resources.get(),
                                                            false);
    entity->LoadResources(&inScene);
    entity->LoadResources(&inScene);
    ASSERT_NE(entity->GetDebugEntity(), nullptr);
    EXPECT_EQ(entity->GetDebugEntity()->GetMixers(), std::vector<AnimationMixer*>{&mixer});
    std::vector<Base::IEntity*> found;
    scene.FindByType(found, u"AnimationDebugEntity");
    EXPECT_EQ(found, std::vector<Base::IEntity*>{entity->GetDebugEntity()});
    AnimationDebugEntity* made = entity->GetDebugEntity();
    entity->UnloadResources(&inScene);
    EXPECT_TRUE(made->GetMixers().empty()) << "an unloaded mixer is no longer drawn";
    entity.reset();
}

} // namespace
} // namespace Korvane::Tests
