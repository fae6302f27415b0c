// CPU skinning: skin matrices from bind and pose, weights that stop at a zero, normals
// rotated without translation, and models that cannot be skinned.

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "toolbox/entities/base/resources/Skinning.h"
#include "toolbox/models/RiggedModel.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace Korvane::Tests
{
namespace
{

using Toolbox::Entities::Base::Skinning;
using Toolbox::Models::GeoModel;
using Toolbox::Models::RiggedModel;

// The 12 floats are a 3×3 part stored row by row, then a translation row; Moved below reads them
// as p × R + t, so here every point keeps its place.
constexpr Skinning::Matrix Identity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// Only the last three floats differ from Identity, so a point moves by (x, y, z) and a direction
// not at all.
Skinning::Matrix Translation(float x, float y, float z)
{
    return {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z};
}

// A quarter turn about z: (1, 0, 0) × R = (0, 1, 0).
Skinning::Matrix QuarterTurn(float x, float y, float z)
{
    // The rows (0, 1, 0) and (-1, 0, 0) send (1, 0, 0) to (0, 1, 0) and (0, 1, 0) to (-1, 0, 0),
    // leave z as it is, and then add (x, y, z) to points only.
    return {0, 1, 0, -1, 0, 0, 0, 0, 1, x, y, z};
}

// A 4-byte bone index followed by a 4-byte weight: the same 8 bytes per entry that Model and the
// third test copy into the skin data.
struct Entry
{
    std::uint32_t bone;
    float weight;
};

// One vertex at (1, 0, 0) with texture (0.25, 0.75) and, in the 56-byte layout, normal
// (1, 0, 0) and further vectors (0, 1, 0) and (0, 0, 1); three bones.
std::unique_ptr<RiggedModel> Model(bool withNormals, const Entry (&entries)[4],
                                   std::int32_t perVertex = 4)
{
    auto model = std::make_unique<RiggedModel>();
    model->SetName(u"arm");
    // 56 bytes are 14 floats (position 3, texture 2, then three 3-vectors); 20 bytes hold only
    // position and texture.
    std::uint32_t stride = withNormals ? 56 : 20;
    model->SetVertexFormat(
        withNormals ? &GeoModel::PositionTextureNormal() : &GeoModel::PositionTexture(), stride, 1);
    const float vertex[] = {1, 0, 0, 0.25f, 0.75f, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Copies only the first stride bytes of the 14 floats, so the 20-byte layout takes just the
    // first five values.
    std::memcpy(model->GetVertices().data(), vertex, stride);
    model->GetBones().resize(3);
    model->GetBones()[0].name = "root";
    model->GetBones()[1].name = "upper";
    model->GetBones()[2].name = "lower";
    // Counts other than 4 are set here so the last test can see Check reject them; entries are
    // still written for at most four.
    model->SetTransformationsPerVertex(perVertex);
    // With perVertex 0 no entry is written, and with 5 only the first four; entry n starts at byte
    // n × 8 of the vertex's skin data.
    for (std::int32_t entry = 0; entry < std::min(perVertex, 4); ++entry)
    {
        std::memcpy(model->GetSkinData().data() + entry * 8, &entries[entry].bone, 4);
        std::memcpy(model->GetSkinData().data() + entry * 8 + 4, &entries[entry].weight, 4);
    }
    return model;
}

std::vector<float> Skin(const RiggedModel& model, const std::vector<Skinning::Matrix>& matrices)
{
    // Room for exactly one vertex, the only one a model from Model has: 5 floats for stride 20, 14
    // for stride 56.
    std::vector<float> out(model.GetStride() / 4);
    Skinning::Skin(model, matrices, reinterpret_cast<std::uint8_t*>(out.data()));
    return out;
}

TEST(Skinning, WeightsStopAtTheFirstZeroAfterTheFirstEntry)
{
    // Each bone only translates, along its own axis, so x, y and z of the result show which bones
    // and weights were used.
    const std::vector<Skinning::Matrix> matrices{Translation(10, 0, 0), Translation(0, 20, 0),
                                                 Translation(0, 0, 30)};
    struct Case
    {
        const char* name;
        Entry entries[4];
        float x, y, z;
    };
    // Worked: "two halves" is 0.5 × (11, 0, 0) + 0.5 × (1, 20, 0) = (6, 10, 0), its zero third
    // weight ending the sum before bone 2; "all four" is 0.25 × ((11, 0, 0) + (1, 20, 0) + (1, 0,
    // 30) + (11, 0, 0)) = (6, 5, 7.5); in the last case bone 2 adds nothing, bone 1 gives (1, 20,
    // 0), and the zero third weight stops the sum.
    const Case cases[] = {
        {"second weight zero", {{0, 1}, {1, 0}, {2, 1}, {1, 1}}, 11, 0, 0},
        {"two halves", {{0, 0.5f}, {1, 0.5f}, {2, 0}, {2, 1}}, 6, 10, 0},
        {"all four", {{0, 0.25f}, {1, 0.25f}, {2, 0.25f}, {0, 0.25f}}, 6, 5, 7.5f},
        {"first weight zero still applies", {{2, 0}, {1, 1}, {0, 0}, {0, 0}}, 1, 20, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        auto model = Model(false, test.entries);
        // For four entries and a known format Check returns; the last test shows it throwing for
        // models it rejects.
        Skinning::Check(*model);
        std::vector<float> out = Skin(*model, matrices);
        EXPECT_FLOAT_EQ(out[0], test.x);
        EXPECT_FLOAT_EQ(out[1], test.y);
        EXPECT_FLOAT_EQ(out[2], test.z);
        // Texture coordinates are compared exactly, since skinning must pass them through
        // unchanged.
        EXPECT_EQ(out[3], 0.25f);
        EXPECT_EQ(out[4], 0.75f);
    }
}

TEST(Skinning, SkinMatricesUndoTheBindPoseAndRotateNormalsOnly)
{
    const Entry single[4] = {{1, 1}, {0, 0}, {0, 0}, {0, 0}};
    auto model = Model(true, single);
    // The bind pose puts the origin of "upper" at (1, 0, 0), the vertex's own position.
    model->GetBones()[1].bindMatrix = Translation(1, 0, 0);
    // The pose moves "upper" to (5, 0, 0) turned a quarter; "lower" is absent; the last
    // of two "upper" entries wins; "root" has a pose bone of another case only.
    std::vector<Skinning::PoseBone> pose{{"upper", Translation(100, 0, 0)},
                                         {"Root", Translation(0, 0, 9)},
                                         {"upper", QuarterTurn(5, 0, 0)}};
    // One matrix per model bone, in the model's bone order; a bone with no pose bone of exactly
    // its name keeps Identity, as indices 0 and 2 show.
    std::vector<Skinning::Matrix> matrices = Skinning::SkinMatrices(*model, pose);
    ASSERT_EQ(matrices.size(), 3u);
    EXPECT_EQ(matrices[0], Identity);
    EXPECT_EQ(matrices[2], Identity);

    // Traced: the inverse bind takes (1, 0, 0) back to (0, 0, 0), the quarter turn leaves the
    // origin where it is, and the pose's translation adds (5, 0, 0).
    std::vector<float> out = Skin(*model, matrices);
    // (1, 0, 0) is the bind origin of "upper", so it lands on the pose's origin.
    EXPECT_FLOAT_EQ(out[0], 5);
    EXPECT_FLOAT_EQ(out[1], 0);
    // Normal and further vectors: rotated, not moved.
    const float expected[] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    // Translating these as points would add 5 to the first float of each vector, so the expected
    // values prove only the rotation was applied.
    for (int component = 0; component < 9; ++component)
        EXPECT_FLOAT_EQ(out[5 + component], expected[component]) << component;
}

// p × R (+ t): the vector a single matrix moves a point or a direction to.
std::array<float, 3> Moved(const Skinning::Matrix& m, const float* v, bool point)
{
    // m[column], m[3 + column] and m[6 + column] form column `column` of the 3×3 part; only points
    // (point true) add the translation row m[9..11].
    std::array<float, 3> result{};
    for (int column = 0; column < 3; ++column)
        result[column] = v[0] * m[column] + v[1] * m[3 + column] + v[2] * m[6 + column] + (point ? m[9 + column] : 0);
    return result;
}

TEST(Skinning, EveryVertexIsTheWeightedSumOfItsBonesMoves)
{
    // Several vertices, each with its own entries, in the normal layout (packed, and
    // padded to 64 bytes, where the last vector no longer ends the vertex) and in a
    // position and texture layout padded to 24 bytes: the result is the weighted sum of
    // the vertex moved by each bone, the texture coordinates and padding untouched.
    const std::vector<Skinning::Matrix> matrices{QuarterTurn(1, 2, 3), Translation(-4, 0.5f, 2),
                                                 {0.8f, 0, -0.6f, 0, 1, 0, 0.6f, 0, 0.8f, 0, -3, 1}};
    // Vertex 0 stops at its fourth entry after weights 0.5, 0.3 and 0.2; vertex 1 stops at its
    // zero second entry, so its two 0.7 entries are never read; vertex 2 uses all four, bone 1
    // twice.
    const Entry entries[3][4] = {{{0, 0.5f}, {1, 0.3f}, {2, 0.2f}, {0, 0}},
                                 {{2, 1}, {0, 0}, {1, 0.7f}, {1, 0.7f}},
                                 {{1, 0.25f}, {2, 0.25f}, {0, 0.25f}, {1, 0.25f}}};
    for (std::uint32_t stride : {56u, 64u, 24u})
    {
        const bool withNormals = stride != 24;
        SCOPED_TRACE(withNormals ? "XYZUVN9, stride " + std::to_string(stride) : "XYZUV padded to 24 bytes");
        // 14, 16 or 6 floats: at stride 64, floats 14 and 15 are padding after the last vector,
        // and at stride 24, float 5 is padding after the texture.
        const int floats = int(stride / 4);
        auto model = std::make_unique<RiggedModel>();
        model->SetName(u"body");
        model->SetVertexFormat(withNormals ? &GeoModel::PositionTextureNormal() : &GeoModel::PositionTexture(),
                               stride, 3);
        model->GetBones().resize(3);
        model->SetTransformationsPerVertex(4);
        std::vector<float> source(std::size_t(floats) * 3);
        for (std::size_t index = 0; index < source.size(); ++index)
            source[index] = float(int(index * 7 % 11) - 5) * 0.5f;
        std::memcpy(model->GetVertices().data(), source.data(), source.size() * 4);
        // Entry's 8-byte layout matches the skin data, so the three rows of four entries copy in
        // as 96 bytes, four entries per vertex.
        std::memcpy(model->GetSkinData().data(), entries, sizeof entries);
        Skinning::Check(*model);

        std::vector<float> out(source.size());
        Skinning::Skin(*model, matrices, reinterpret_cast<std::uint8_t*>(out.data()));
        for (int vertex = 0; vertex < 3; ++vertex)
        {
            const float* in = source.data() + vertex * floats;
            const float* skinned = out.data() + vertex * floats;
            std::vector<int> moved{0};
            if (withNormals)
                moved = {0, 5, 8, 11};
            for (int component = 0; component < floats; ++component)
            {
                bool isMoved = false;
                for (int first : moved)
                    isMoved = isMoved || (component >= first && component < first + 3);
                // Every float outside the moved groups, texture and padding alike, must come
                // through bit for bit.
                if (!isMoved)
                {
                    EXPECT_EQ(skinned[component], in[component]) << vertex << ":" << component;
                }
            }
            for (int first : moved)
            {
                std::array<float, 3> expected{};
                for (int entry = 0; entry < 4; ++entry)
                {
                    // The same stop rule as in the first test: a zero weight ends the list only
                    // after the first entry.
                    if (entry > 0 && entries[vertex][entry].weight == 0)
                        break;
                    // Only the position (first == 0) takes the translation; normals and further
                    // vectors are only multiplied by the 3×3 part.
                    std::array<float, 3> one = Moved(matrices[entries[vertex][entry].bone], in + first, first == 0);
                    for (int axis = 0; axis < 3; ++axis)
                        expected[axis] += entries[vertex][entry].weight * one[axis];
                }
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(skinned[first + axis], expected[axis], 1e-5f) << vertex << ":" << first + axis;
            }
        }
    }
}

TEST(Skinning, InverseUndoesAnAffineMatrix)
{
    // The 3×3 part sends x to 2y, y to −x and z to 4z, so it is no rotation and its transpose
    // would not undo it; the translation is nonzero too.
    Skinning::Matrix matrix{0, 2, 0, -1, 0, 0, 0, 0, 4, 3, -2, 7};
    // The product of a matrix and its inverse must give Identity within 1e-6 in all 12 floats,
    // translation row included.
    Skinning::Matrix product = Skinning::Multiply(matrix, Skinning::Inverse(matrix));
    for (int element = 0; element < 12; ++element)
        EXPECT_NEAR(product[element], Identity[element], 1e-6) << element;
}

TEST(Skinning, RejectsModelsItCannotSkin)
{
    const Entry entries[4] = {{0, 1}, {0, 0}, {0, 0}, {0, 0}};
    // Zero, two and five all miss the one accepted count, 4, that the message names.
    for (std::int32_t perVertex : {0, 2, 5})
    {
        // The one-vertex 20-byte model from above with only the entry count changed; its name
        // "arm" appears in the message.
        auto model = Model(false, entries, perVertex);
        try
        {
            Skinning::Check(*model);
            ADD_FAILURE() << perVertex << " entries accepted";
        }
        catch (Debug::Exception* thrown)
        {
            // Check throws a pointer to a Debug::Exception, which the catch must delete; the
            // unique_ptr does so after the message is checked.
            std::unique_ptr<Debug::Exception> owned(thrown);
            EXPECT_EQ(Strings::ToUtf8(thrown->GetMessage()),
                      "Skinning needs 4 transformations per vertex; the model \"arm\" has " +
                          std::to_string(perVertex) + ".");
        }
    }
    auto unknown = Model(false, entries);
    // A null vertex format with the same stride: Check must reject the model for that alone, since
    // its four entries are acceptable.
    unknown->SetVertexFormat(nullptr, 20, 1);
    EXPECT_THROW(
        {
            try
            {
                Skinning::Check(*unknown);
            }
            catch (Debug::Exception* thrown)
            {
                // The thrown exception is deleted and replaced by an int, so EXPECT_THROW sees a
                // throw and nothing leaks.
                delete thrown;
                throw 1;
            }
        },
        int);
}

} // namespace
} // namespace Korvane::Tests
