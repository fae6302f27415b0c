// The content tool's geometry: rotation conventions against the engine's, primitives
// that are closed and wound outwards, model recipes with their material runs, skin
// weights and recipe errors, animations whose rest pose is the bind pose.

#include "AnimationRecipe.h"
#include "Geometry.h"
#include "HelpersRecipe.h"
#include "ModelRecipe.h"
#include "Primitives.h"
#include "Recipe.h"
#include "Skeleton.h"
#include "toolbox/entities/base/resources/Skinning.h"
#include "toolbox/models/Animation.h"
#include "toolbox/models/Helpers.h"
#include "toolbox/models/RiggedModel.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace NfContent
{
namespace
{

using Toolbox::Models::GeoModel;
using Toolbox::Models::RiggedModel;

// Compares component by component with an absolute tolerance (default 1e-4), so a failure report
// names the axis that is off.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Checks that composing two rotations as matrices (a first, then b) maps points exactly as the
// single matrix built from Quaternion::Then(a, b) does, and that a rotation read back from a
// matrix turns points the same way.
TEST(ContentGeometry, QuaternionsComposeAndConvertLikeTheEngineMatrices)
{
    Quaternion a = Quaternion::FromEulerDegrees({30, 0, 0});
    Quaternion b = Quaternion::FromEulerDegrees({0, 50, 10});
    Affine product = Affine::Rotation(a).Then(Affine::Rotation(b));
    Affine composed = Affine::Rotation(Quaternion::Then(a, b));
    // A point off every axis with unequal coordinates, so a swapped order or a sign error in
    // either path shows up in the result.
    Vector3 p{0.3f, -1.2f, 2.0f};
    ExpectNear(product.Point(p), composed.Point(p));

    // Back from the matrix: the same rotation (up to the sign of the quaternion).
    Affine again = Affine::Rotation(composed.RotationPart());
    ExpectNear(again.Point(p), composed.Point(p));

    // Left-handed, row vectors: +90 about y turns +z towards +x; +90 about x turns +y
    // towards +z. Euler angles apply x first.
    ExpectNear(Affine::Rotation(Quaternion::FromEulerDegrees({0, 90, 0})).Point({0, 0, 1}),
               {1, 0, 0});
    // +90 about x alone: +y goes to +z.
    ExpectNear(Affine::Rotation(Quaternion::FromEulerDegrees({90, 0, 0})).Point({0, 1, 0}),
               {0, 0, 1});
    // With x applied first, (90, 90, 0) turns +y to +z about x, then +z to +x about y, so +y ends
    // at +x; applying y first would leave +y where it is and then send it to +z.
    ExpectNear(Affine::Rotation(Quaternion::FromEulerDegrees({90, 90, 0})).Point({0, 1, 0}),
               {1, 0, 0});
}

// Interpolates between 10 and 70 degrees about y; half way must be the 40 degree rotation, and t =
// 1 must give b itself.
TEST(ContentGeometry, SlerpTakesTheShortWayAndHitsItsEnds)
{
    Quaternion a = Quaternion::FromEulerDegrees({0, 10, 0});
    Quaternion b = Quaternion::FromEulerDegrees({0, 70, 0});
    // The negated quaternion is the same rotation as b but lies on the far side of the sphere;
    // interpolating towards it without taking the short way would sweep through the long arc and
    // miss 40 degrees.
    Quaternion negatedB{-b.x, -b.y, -b.z, -b.w};
    Vector3 p{0, 0, 1};
    Vector3 middle = Affine::Rotation(Quaternion::FromEulerDegrees({0, 40, 0})).Point(p);
    ExpectNear(Affine::Rotation(Quaternion::Slerp(a, b, 0.5f)).Point(p), middle);
    ExpectNear(Affine::Rotation(Quaternion::Slerp(a, negatedB, 0.5f)).Point(p), middle);
    // At t = 1 the result must equal b's rotation, not a rounded neighbour.
    ExpectNear(Affine::Rotation(Quaternion::Slerp(a, b, 1)).Point(p), Affine::Rotation(b).Point(p));
}

// Every closed primitive: each edge is shared by exactly two triangles that run it in
// opposite directions (closed and consistently wound), every triangle faces away from
// the shape's centre (outward: the winding the default culling keeps), and the corner
// normals agree with the faces.
struct ClosedShape
{
    // Shown by SCOPED_TRACE, and compared to exempt the extrusion from the outward check.
    const char* name;
    Mesh mesh;
    // A point inside the shape; a face points outwards when its normal has a non-negative dot
    // product with the vector from here to the face's centroid. For the box from y 0 to 0.5 this
    // is y = 0.25.
    Vector3 centre;
};

class ContentPrimitives : public ::testing::TestWithParam<int>
{
};

// Each closed primitive paired with a point inside it; the cone is a cylinder whose top radius is
// 0.
std::vector<ClosedShape> ClosedShapes()
{
    return {
        {"box", Primitives::Box({-1, 0, -2}, {1, 0.5f, 2}), {0, 0.25f, 0}},
        {"cylinder", Primitives::Cylinder(0.5f, 0.5f, 2, 12, true, true), {0, 1, 0}},
        {"cone", Primitives::Cylinder(0.5f, 0, 1, 9, true, true), {0, 0.3f, 0}},
        {"sphere", Primitives::Sphere(0.7f, 16, 8), {0, 0, 0}},
        {"capsule", Primitives::Capsule(0.2f, 1, 10, 6), {0, 0.5f, 0}},
        {"lathe",
         Primitives::Lathe({{0, 0}, {0.3f, 0}, {0.3f, 0.2f}, {0.1f, 0.5f}, {0, 0.5f}}, 12, true),
         {0, 0.2f, 0}},
        {"extrusion",
         Primitives::Extrusion({{0, 0}, {1, 0}, {1, 1}, {0.5f, 0.4f}, {0, 1}}, 0.2f, false),
         {0.5f, 0.3f, 0}},
    };
}

TEST(ContentPrimitives, ClosedShapesAreWatertightAndFaceOutwards)
{
    for (const ClosedShape& shape : ClosedShapes())
    {
        SCOPED_TRACE(shape.name);
        // An empty mesh would pass every edge and facing check trivially, so it fails here first.
        ASSERT_FALSE(shape.mesh.Triangles().empty());
        // Positions are compared rounded so that corners made twice meet.
        auto key = [](const Vector3& p)
        {
            // Rounds each coordinate to 1e-4 units, so 0.30004 and 0.29996 both become 3000 and
            // corners computed twice in slightly different ways meet under the same key.
            return std::array<long, 3>{std::lround(p.x * 1e4), std::lround(p.y * 1e4),
                                       std::lround(p.z * 1e4)};
        };
        // Counts each directed edge (from corner, to corner), keyed by the rounded positions.
        std::map<std::pair<std::array<long, 3>, std::array<long, 3>>, int> edges;
        for (const Mesh::Triangle& t : shape.mesh.Triangles())
        {
            // The cross product of two edges points to the side the triangle's winding faces; its
            // length does not matter for the sign tests.
            Vector3 face =
                Vector3::Cross(t[1].position - t[0].position, t[2].position - t[0].position);
            for (const MeshVertex& corner : t)
                EXPECT_GT(Vector3::Dot(face, corner.normal), 0);
            if (shape.name != std::string("extrusion")) // its notch is not convex
            {
                Vector3 centroid = (t[0].position + t[1].position + t[2].position) * (1.0f / 3);
                // A small negative tolerance admits faces whose plane passes through the centre
                // only by rounding.
                EXPECT_GE(Vector3::Dot(face, centroid - shape.centre), -1e-6f);
            }
            // Edges are recorded in winding order 0→1, 1→2, 2→0, so the neighbour across an edge
            // must record it reversed.
            for (int i = 0; i < 3; ++i)
                ++edges[{key(t[std::size_t(i)].position),
                         key(t[std::size_t((i + 1) % 3)].position)}];
        }
        for (const auto& [edge, count] : edges)
        {
            // A directed edge seen twice means two triangles wound the same way over it, or a
            // duplicated triangle.
            EXPECT_EQ(count, 1);
            // The reverse edge must exist exactly once: the one neighbouring triangle runs it
            // backwards, so the surface is closed and consistently wound.
            auto reverse = edges.find({edge.second, edge.first});
            ASSERT_NE(reverse, edges.end()) << "an open edge";
            EXPECT_EQ(reverse->second, 1);
        }
    }
}

// Mirroring x with scale -1 flips handedness, so Transform must rewind triangles to keep faces and
// normals on the same side; Invert must turn the box inside out.
TEST(ContentPrimitives, TransformsKeepWindingAndInvertTurnsInsideOut)
{
    Mesh box = Primitives::Box({-1, -1, -1}, {1, 1, 1});
    Mesh mirrored = box;
    mirrored.Transform(Affine::Scaling({-1, 2, 1}).Then(Affine::Translation({5, 0, 0})));
    Mesh room = box;
    room.Invert();
    for (const Mesh* mesh : {&mirrored, &room})
        for (const Mesh::Triangle& t : mesh->Triangles())
        {
            Vector3 face =
                Vector3::Cross(t[1].position - t[0].position, t[2].position - t[0].position);
            // Only the first corner is checked here, which suffices to catch a face and normals
            // that disagree.
            EXPECT_GT(Vector3::Dot(face, t[0].normal), 0);
        }
    // Seen from inside, the room's floor faces up.
    for (const Mesh::Triangle& t : room.Triangles())
        if (t[0].position.y == -1 && t[1].position.y == -1 && t[2].position.y == -1)
            ExpectNear(t[0].normal, {0, 1, 0});
}

// A 2 × 1 × 4 box projected with scale (0.5, 0.25) and offset (0, 1): each corner takes its UV
// from the two axes across its face's main normal axis. Faces facing x are not checked.
TEST(ContentPrimitives, ProjectionsFollowTheMainAxisAndTheScale)
{
    Mesh box = Primitives::Box({0, 0, 0}, {2, 1, 4});
    UvProjection projection;
    projection.scale = {0.5f, 0.25f};
    projection.offset = {0, 1};
    box.Project(projection);
    for (const Mesh::Triangle& t : box.Triangles())
        for (const MeshVertex& corner : t)
        {
            const Vector3& n = corner.normal;
            if (std::fabs(n.z) > 0.5f) // x across, y up the wall (v grows downwards)
            {
                // On a wall facing z: x = 2 gives u = 1.
                EXPECT_FLOAT_EQ(corner.u, corner.position.x * 0.5f);
                // v runs down the wall: y = 1 gives v = -0.25 + 1 = 0.75, y = 0 gives v = 1.
                EXPECT_FLOAT_EQ(corner.v, -corner.position.y * 0.25f + 1);
            }
            else if (std::fabs(n.y) > 0.5f)
            {
                EXPECT_FLOAT_EQ(corner.u, corner.position.x * 0.5f);
                // On the floor or ceiling, z replaces y without the sign flip: z = 4 gives v = 4 ×
                // 0.25 + 1 = 2.
                EXPECT_FLOAT_EQ(corner.v, corner.position.z * 0.25f + 1);
            }
        }
}

std::unique_ptr<GeoModel> BuildModel(const std::string& text)
{
    // The name "test.model" is what recipe errors print before the line number, which the fault
    // test matches.
    return ModelRecipe::Build(Recipe::Parse(text, "test.model"), "Test");
}

TEST(ContentModels, PartsBecomeMaterialRunsPerAlternative)
{
    // Parts A and B each list two materials, so the model has two alternatives; C lists one.
    auto model = BuildModel("part A material=WoodDay,WoodNight\n"
                            "box size=1\n"
                            "part B material=WoodDay,WoodNight\n"
                            "box size=1 move=2,0,0\n"
                            "part C material=Glass\n"
                            "plane size=1,1\n");
    // One alternative per material listed on a part: here two.
    ASSERT_EQ(model->GetAlternatives().size(), 2u);
    const auto& day = model->GetAlternatives()[0];
    const auto& night = model->GetAlternatives()[1];
    // A and B share their materials: one run; C starts after their 24 triangles, and a
    // part with one material uses it in every alternative.
    ASSERT_EQ(day.size(), 2u);
    EXPECT_EQ(day[0].startFace, 0u);
    EXPECT_EQ(day[0].material, u"WoodDay");
    // Each box is 12 triangles, so A and B end after 24 and C's run starts there.
    EXPECT_EQ(day[1].startFace, 24u);
    EXPECT_EQ(day[1].material, u"Glass");
    ASSERT_EQ(night.size(), 2u);
    EXPECT_EQ(night[0].material, u"WoodNight");
    EXPECT_EQ(night[1].material, u"Glass");

    // Compared by address: the model must use the shared PositionTextureNormal declaration itself.
    EXPECT_EQ(model->GetDeclaration(), &GeoModel::PositionTextureNormal());
    EXPECT_EQ(model->GetIndexBits(), 16u);
    // Two boxes of 12 triangles plus the plane's 2 make 26 triangles, three indices each, 78 in
    // all.
    EXPECT_EQ(model->GetIndexCount(), 26u * 3);
    // Corners shared by a box's face are welded: 4 per face.
    EXPECT_EQ(model->GetVertexCount(), 4u * 12 + 4);
    for (std::uint32_t i = 0; i < model->GetIndexCount(); ++i)
    {
        std::uint16_t index;
        // Indices are 16 bits, so index i starts at byte 2i; memcpy reads it without assuming the
        // buffer's alignment.
        std::memcpy(&index, model->GetIndices().data() + i * 2, 2);
        EXPECT_LT(index, model->GetVertexCount());
    }
    GeoModel::Extents box = model->ComputeExtents();
    // The box at the origin spans -0.5 to 0.5 and the moved box 1.5 to 2.5, so the extents run
    // from -0.5 to 2.5.
    EXPECT_FLOAT_EQ(box.minX, -0.5f);
    EXPECT_FLOAT_EQ(box.maxX, 2.5f);
}

TEST(ContentModels, RecipeFaultsNameTheLine)
{
    struct Case
    {
        const char* recipe;
        const char* message;
    };
    // Each recipe must raise a RecipeError whose message contains the expected text; entries
    // without "test.model:N:" check only the wording, not the line.
    const Case cases[] = {
        {"box size=1\n", "test.model:1: shapes belong to a part"},
        {"part A\n", "test.model:1: a part needs material="},
        {"part A material=M\nteapot size=1\n", "test.model:2: unknown statement \"teapot\""},
        {"part A material=M\n\ncylinder radius=0.1 height=1,5\n",
         "test.model:3: height must be one number"},
        {"part A material=M\ncylinder radius=0,1 height=1\n",
         "test.model:2: radius must be one number"},
        {"part A material=M\nbox min=0,0,0 max=1,0,1\n",
         "test.model:2: a box needs min= below max="},
        {"part A material=M\nsphere radius=0.1 segments=2\n", "segments must be 3 to 256"},
        {"part A material=M\nbox size=1 move=1,2\n", "move must be three numbers"},
        {"part A material=M bones=Arm\nbox size=1\n", "test.model:1: no bone Arm"},
        {"bone Hand parent=Arm\n", "the parent Arm must come before its children"},
        {"part A material=M\nlathe profile=0,0;1\n", "every point must be two numbers"},
        {"part A material=M\ntext string=\"open\n", "unclosed quote"},
        {"", "the model has no parts"},
        {"part A material=M\nNight: box size=1\n", "test.model:2: only textures have variants"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.recipe);
        try
        {
            BuildModel(c.recipe);
            // Reaching this line means Build accepted a faulty recipe.
            ADD_FAILURE() << "no error";
        }
        catch (const RecipeError& error)
        {
            // A substring match; on failure the full message is printed for comparison.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(ContentModels, TooManyVerticesForSixteenBitIndicesAreRefused)
{
    // Two 256 × 256 spheres in one part are meant to need more vertices than 16-bit indices can
    // address; Build must refuse them with a RecipeError.
    EXPECT_THROW(BuildModel("part A material=M\n"
                            "sphere radius=1 segments=256 rings=256\n"
                            "sphere radius=1 segments=256 rings=256 move=3,0,0\n"),
                 RecipeError);
}

// Shared by the skinned-model and animation tests. Bones take indices in recipe order: Root 0, Arm
// 1, Hand 2, Leg 3, and every parent is declared before its children.
const char* const SkeletonRecipe = "bone Root at=0,1,0\n"
                                   "bone Arm parent=Root at=0.2,1,0 rotate=0,0,-90 tail=0.6,1,0\n"
                                   "bone Hand parent=Arm at=0.6,1,0\n"
                                   "bone Leg parent=Root at=0,0.5,0\n";

TEST(ContentModels, SkinnedModelsWeighTheirPartsBonesOnly)
{
    auto model =
        BuildModel(std::string(SkeletonRecipe) + "part Body material=Skin bones=Root,Arm,Hand\n"
                                                 "capsule radius=0.05 from=0.2,1,0 to=0.7,1,0\n"
                                                 "part Leg material=Cloth bones=Leg\n"
                                                 "box size=0.1 move=0.2,1,0\n");
    // A recipe with bones must produce a RiggedModel, not a plain GeoModel.
    auto* rigged = dynamic_cast<RiggedModel*>(model.get());
    ASSERT_NE(rigged, nullptr);
    ASSERT_EQ(rigged->GetBones().size(), 4u);
    EXPECT_EQ(rigged->GetBones()[1].name, "Arm");
    // Four bone/weight pairs per vertex, unused slots included.
    EXPECT_EQ(rigged->GetTransformationsPerVertex(), 4);
    // The Arm's bind matrix: rotated −90 about z (+x becomes −y), at its head.
    const auto& arm = rigged->GetBones()[1].bindMatrix;
    // Read as four rows of three: row 0 is where +x goes, (0, -1, 0) after −90 about z, so element
    // 1 is -1.
    EXPECT_NEAR(arm[1], -1, 1e-5f);
    // Row 3 holds the head position (0.2, 1, 0): elements 9 and 10.
    EXPECT_NEAR(arm[9], 0.2f, 1e-6f);
    EXPECT_NEAR(arm[10], 1, 1e-6f);

    // Per vertex four entries of 8 bytes each: a 32-bit bone index, then a 32-bit float weight.
    const std::uint8_t* skin = rigged->GetSkinData().data();
    const std::uint8_t* vertices = rigged->GetVertices().data();
    std::set<std::int32_t> legBones;
    for (std::uint32_t v = 0; v < rigged->GetVertexCount(); ++v)
    {
        // previous starts at 2, above any valid weight, so the first entry always passes the
        // ordering check.
        float sum = 0, previous = 2;
        bool zeroSeen = false;
        for (int entry = 0; entry < 4; ++entry)
        {
            std::int32_t bone;
            float weight;
            // Entry e of vertex v starts at (v × 4 + e) × 8: vertex 2, entry 1 is at byte 72.
            std::memcpy(&bone, skin + (v * 4 + std::uint32_t(entry)) * 8, 4);
            std::memcpy(&weight, skin + (v * 4 + std::uint32_t(entry)) * 8 + 4, 4);
            EXPECT_GE(bone, 0);
            EXPECT_LT(bone, 4);
            EXPECT_LE(weight, previous); // heaviest first, zeros last
            // Once a zero weight appears, every later entry must be zero too, so unused slots sit
            // at the end.
            if (zeroSeen)
            {
                EXPECT_EQ(weight, 0);
            }
            zeroSeen = zeroSeen || weight == 0;
            previous = weight;
            sum += weight;
            // The last 24 vertices are the Leg part's box (6 faces × 4 welded corners), built
            // after the Body part.
            if (weight > 0 && v >= rigged->GetVertexCount() - 24)
                legBones.insert(bone);
        }
        // Weights of each vertex must add to 1 so skinning neither shrinks nor swells it.
        EXPECT_NEAR(sum, 1, 1e-5f);
    }
    // The box lies on the arm, but its part follows the leg alone.
    EXPECT_EQ(legBones, std::set<std::int32_t>{3});

    // Posed in its bind pose, skinning leaves every vertex where it is.
    std::vector<Toolbox::Entities::Base::Skinning::PoseBone> pose;
    // Each bone is posed at its own bind matrix, so the skin matrices should leave vertices
    // unmoved.
    for (const auto& bone : rigged->GetBones())
        pose.push_back({bone.name, bone.bindMatrix});
    // The output buffer has the same byte size as the model's vertex data.
    std::vector<std::uint8_t> skinned(rigged->GetVertices().size());
    Toolbox::Entities::Base::Skinning::Check(*rigged);
    Toolbox::Entities::Base::Skinning::Skin(
        *rigged, Toolbox::Entities::Base::Skinning::SkinMatrices(*rigged, pose), skinned.data());
    // Every 4-byte word of the buffer is compared as a float against the original.
    for (std::size_t i = 0; i < skinned.size(); i += 4)
    {
        float before, after;
        std::memcpy(&before, vertices + i, 4);
        std::memcpy(&after, skinned.data() + i, 4);
        EXPECT_NEAR(before, after, 1e-4f);
    }
}

TEST(ContentAnimations, RestFramesComposeToTheBindPoseAndKeysAreEased)
{
    // Ten frames a second over 2 s; Arm turns and Root moves between the poses at 0 s and 1 s.
    auto animation = AnimationRecipe::Build(
        Recipe::Parse(std::string(SkeletonRecipe) + "animation fps=10 length=2 loop\n"
                                                    "pose time=0 Arm=0,0,0 Root.move=0,0,0\n"
                                                    "pose time=1 Arm=0,90,0 Root.move=0,0.5,0\n",
                      "test.anim"),
        "Wave");
    ASSERT_EQ(animation->GetBones().size(), 4u);
    // 2 s × 10 fps = 20 frames; because the animation loops, the frame at 2 s would duplicate
    // frame 0 and is not stored.
    EXPECT_EQ(animation->GetLength(), 20u); // looping: the frame at 2 s is frame 0
    EXPECT_FLOAT_EQ(animation->GetFramesPerSecond(), 10);
    // Hand (index 2) hangs from Arm (index 1).
    EXPECT_EQ(animation->GetBones()[2].parent, 1);

    // Frame 0 is the rest pose: local frames multiplied down the parents (as the mixer
    // poses bones) give each bone's bind position.
    Skeleton skeleton = Skeleton::FromRecipe(Recipe::Parse(SkeletonRecipe, "s"));
    std::vector<Affine> pose;
    for (std::size_t b = 0; b < 4; ++b)
    {
        // A frame is seven floats: translation x, y, z in 0–2, then the rotation quaternion x, y,
        // z, w in 3–6.
        const auto& f = animation->GetFrame(std::uint32_t(b), 0);
        // With row vectors, rotating then translating gives the bone's local transform.
        Affine local = Affine::Rotation({f[3], f[4], f[5], f[6]})
                           .Then(Affine::Translation({f[0], f[1], f[2]}));
        int parent = animation->GetBones()[b].parent;
        // A child's local transform is followed by its parent's posed one; parents come first, so
        // pose[parent] is already filled.
        pose.push_back(parent < 0 ? local : local.Then(pose[std::size_t(parent)]));
        ExpectNear(pose[b].TranslationPart(), skeleton.Bones()[b].bind.TranslationPart());
        // Comparing a moved point also catches a wrong rotation, which the translation check alone
        // would miss.
        ExpectNear(pose[b].Point({1, 2, 3}), skeleton.Bones()[b].bind.Point({1, 2, 3}));
    }
    // At 1 s the arm has turned 90 degrees about its own y and the root moved up; half
    // way the easing is exactly half way; the loop comes back towards the start.
    const auto& key = animation->GetFrame(0, 10);
    // Frame 10 is 1 s: Root's bind height 1 plus the pose's move 0.5 gives 1.5.
    EXPECT_NEAR(key[1], 1.5f, 1e-5f);
    // Frame 5 is half way between the keys; the eased fraction at 0.5 is exactly 0.5, giving 1 +
    // 0.25 = 1.25.
    EXPECT_NEAR(animation->GetFrame(0, 5)[1], 1.25f, 1e-5f);
    // Frame 19 (1.9 s) lies on the loop's way back from the key at 1 s to frame 0, at s = 0.9:
    // s²(3 − 2s) = 0.81 × 1.2 = 0.972, so the height is 1 + 0.5 × (1 − 0.972) = 1.014.
    EXPECT_NEAR(animation->GetFrame(0, 19)[1], 1 + 0.5f * (1 - (0.9f * 0.9f * (3 - 1.8f))), 1e-4f);
    const auto& turned = animation->GetFrame(1, 10);
    // The pose's 90 degrees about y is applied before the bone's bind rotation, so it turns about
    // the arm's own axis.
    Quaternion expected = Quaternion::Then(Quaternion::FromEulerDegrees({0, 90, 0}),
                                           skeleton.Bones()[1].local.RotationPart());
    ExpectNear(Affine::Rotation({turned[3], turned[4], turned[5], turned[6]}).Point({0, 0, 1}),
               Affine::Rotation(expected).Point({0, 0, 1}));
}

TEST(ContentAnimations, PosesOutsideTheAnimationOrOnUnknownBonesAreRefused)
{
    // In order: a pose after the animation's 1 s length, a pose on a bone the skeleton lacks, a
    // pose without an animation statement, and a zero frame rate.
    const char* bad[] = {"animation fps=10 length=1\npose time=2 Arm=0,0,0\n",
                         "animation fps=10 length=1\npose time=0 Tail=0,0,0\n",
                         "pose time=0 Arm=0,0,0\n", "animation fps=0 length=1\n"};
    for (const char* text : bad)
        EXPECT_THROW(
            AnimationRecipe::Build(Recipe::Parse(std::string(SkeletonRecipe) + text, "a"), "A"),
            RecipeError)
            << text;
    // An animation without any bones is refused too.
    EXPECT_THROW(AnimationRecipe::Build(Recipe::Parse("animation fps=10 length=1\n", "a"), "A"),
                 RecipeError);
}

TEST(ContentHelpers, HelpersKeepNamesParentsAndPlaces)
{
    auto helpers = HelpersRecipe::Build(
        Recipe::Parse(
            "helper Wick at=0.1,0.9,0\nhelper Tip parent=Wick at=0,0.02,0 rotate=0,90,0\n", "h"),
        "Set");
    // Tip's position is kept relative to its parent Wick: 0.02, not 0.92.
    ASSERT_EQ(helpers->GetHelpers().size(), 2u);
    const auto* tip = helpers->Find("Tip");
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->parent.has_value());
    EXPECT_EQ(*tip->parent, "Wick");
    EXPECT_FLOAT_EQ(tip->position[1], 0.02f);
    // 90 degrees about y gives a quaternion y of sin 45° = √0.5.
    EXPECT_NEAR(tip->rotation[1], std::sqrt(0.5f), 1e-6f);
    EXPECT_FALSE(helpers->Find("Wick")->parent.has_value());
    // Two helpers with the same name must be refused.
    EXPECT_THROW(HelpersRecipe::Build(Recipe::Parse("helper A\nhelper A\n", "h"), "Set"),
                 RecipeError);
}

} // namespace
} // namespace NfContent
