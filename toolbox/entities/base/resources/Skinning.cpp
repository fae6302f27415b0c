#include "toolbox/entities/base/resources/Skinning.h"

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "toolbox/models/RiggedModel.h"

#include <cstring>

namespace Toolbox::Entities::Base
{

using Korvane::Debug::Exception;
using Models::GeoModel;
using Models::RiggedModel;

namespace
{

constexpr Skinning::Matrix Identity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

struct Vector
{
    float x = 0, y = 0, z = 0;
};

// v × R, plus t when `translate`.
Vector Transform(const Skinning::Matrix& m, const Vector& v, bool translate)
{
    Vector result{v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
                  v.x * m[2] + v.y * m[5] + v.z * m[8]};
    if (translate)
    {
        result.x += m[9];
        result.y += m[10];
        result.z += m[11];
    }
    return result;
}

} // namespace

void Skinning::Check(const RiggedModel& model)
{
    if (model.GetTransformationsPerVertex() != EntriesPerVertex)
        throw new Exception(
            u"Skinning needs " + Korvane::Strings::FormatIntWide(EntriesPerVertex) +
            u" transformations per vertex; the model \"" + model.GetName() + u"\" has " +
            Korvane::Strings::FormatIntWide(model.GetTransformationsPerVertex()) + u".");
    if (model.GetDeclaration() != &GeoModel::PositionTexture() &&
        model.GetDeclaration() != &GeoModel::PositionTextureNormal())
        throw new Exception(u"The rigged model \"" + model.GetName() +
                            u"\" has an unknown vertex format.");
}

Skinning::Matrix Skinning::Inverse(const Matrix& m)
{
    // The inverse of the rotation part by its adjugate, then t' = -t × R⁻¹.
    float a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    float cofactor0 = e * i - f * h, cofactor1 = f * g - d * i, cofactor2 = d * h - e * g;
    float determinant = a * cofactor0 + b * cofactor1 + c * cofactor2;
    if (determinant == 0)
        return Identity;
    float scale = 1 / determinant;
    Matrix inverse{cofactor0 * scale,
                   (c * h - b * i) * scale,
                   (b * f - c * e) * scale,
                   cofactor1 * scale,
                   (a * i - c * g) * scale,
                   (c * d - a * f) * scale,
                   cofactor2 * scale,
                   (b * g - a * h) * scale,
                   (a * e - b * d) * scale,
                   0,
                   0,
                   0};
    Vector translation = Transform(inverse, Vector{-m[9], -m[10], -m[11]}, false);
    inverse[9] = translation.x;
    inverse[10] = translation.y;
    inverse[11] = translation.z;
    return inverse;
}

Skinning::Matrix Skinning::Multiply(const Matrix& first, const Matrix& second)
{
    Matrix product{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
        {
            float sum = row == 3 ? second[9 + column] : 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += first[row * 3 + k] * second[k * 3 + column];
            product[row * 3 + column] = sum;
        }
    return product;
}

std::vector<Skinning::Matrix> Skinning::SkinMatrices(const RiggedModel& model,
                                                     const std::vector<PoseBone>& pose)
{
    std::vector<Matrix> matrices;
    matrices.reserve(model.GetBones().size());
    for (const RiggedModel::Bone& bone : model.GetBones())
    {
        const PoseBone* match = nullptr;
        for (const PoseBone& candidate : pose)
            if (candidate.name == bone.name)
                match = &candidate;
        matrices.push_back(match ? Multiply(Inverse(bone.bindMatrix), match->matrix) : Identity);
    }
    return matrices;
}

namespace
{

// Four floats in one SIMD register (GCC and Clang vector extension): the blend and the
// transforms below are row operations, which the compiler does not find vectorisable
// in the 12-float layout on its own.
typedef float Float4 __attribute__((vector_size(16)));

// A skin matrix as four padded rows: R0, R1, R2, t.
struct Rows
{
    Float4 row[4];
};

Rows ToRows(const Skinning::Matrix& m)
{
    return Rows{{Float4{m[0], m[1], m[2], 0}, Float4{m[3], m[4], m[5], 0}, Float4{m[6], m[7], m[8], 0},
                 Float4{m[9], m[10], m[11], 0}}};
}

// The three floats at `bytes` in lanes 0 .. 2. With `Wide` the four floats there are
// read at once (the vector does not end its vertex), and lane 3 carries the float after
// the vector through the transform untouched (see Move).
template <bool Wide> Float4 LoadVector(const std::uint8_t* bytes)
{
    if constexpr (Wide)
    {
        Float4 vector;
        std::memcpy(&vector, bytes, 16);
        return vector;
    }
    float xyz[3];
    std::memcpy(xyz, bytes, 12);
    return Float4{xyz[0], xyz[1], xyz[2], 0};
}

template <bool Wide> void StoreVector(std::uint8_t* bytes, Float4 vector)
{
    if constexpr (Wide)
    {
        std::memcpy(bytes, &vector, 16);
        return;
    }
    float xyz[3] = {vector[0], vector[1], vector[2]};
    std::memcpy(bytes, xyz, 12);
}

// One vertex's skin entries: bone index and weight, four of them.
struct SkinEntry
{
    std::uint32_t bone;
    float weight;
};
static_assert(sizeof(SkinEntry) == RiggedModel::SkinEntryBytes);

// Moves the vector at `offset` of the vertex by the blended rows (by t too when
// `translate`), from `from` to `to`. A wide move keeps lane 3 (the next float of the
// vertex) as it was: the rows' lane 3 is 0, so it is put back from the source.
template <bool Wide>
void Move(const std::uint8_t* from, std::uint8_t* to, std::size_t offset, Float4 r0, Float4 r1, Float4 r2,
          const Float4* translation)
{
    Float4 v = LoadVector<Wide>(from + offset);
    Float4 moved = r0 * v[0] + r1 * v[1] + r2 * v[2];
    if (translation)
        moved += *translation;
    if constexpr (Wide)
        moved[3] = v[3];
    StoreVector<Wide>(to + offset, moved);
}

// The vertex loop for one layout (its stride and vector count known at compile time):
// per vertex the matrices of its entries are blended once by weight, then every vector
// is moved by the blend. Moving by the blend equals the weighted sum of the moved
// vectors, at a quarter of the multiplications. The blend is kept in four named rows so
// that it stays in registers.
// (A FixedStride of 0: the stride given at run time.)
template <int VectorCount, std::uint32_t FixedStride>
void SkinVertices(const std::uint8_t* source, const std::uint8_t* skin, std::uint32_t vertexCount,
                  std::uint32_t runtimeStride, const std::vector<Rows>& matrices, std::uint8_t* target)
{
    const std::size_t stride = FixedStride ? FixedStride : runtimeStride;
    const Rows* rows = matrices.data();
    for (std::uint32_t vertex = 0; vertex < vertexCount; ++vertex)
    {
        const std::uint8_t* from = source + std::size_t(vertex) * stride;
        std::uint8_t* to = target + std::size_t(vertex) * stride;
        std::memcpy(to, from, stride); // texture coordinates and anything else unchanged
        SkinEntry entries[Skinning::EntriesPerVertex];
        std::memcpy(entries, skin + std::size_t(vertex) * sizeof entries, sizeof entries);

        // The loader checked every bone index against the bone count.
        const Rows& first = rows[entries[0].bone];
        Float4 weight = Float4{} + entries[0].weight;
        Float4 r0 = first.row[0] * weight, r1 = first.row[1] * weight, r2 = first.row[2] * weight,
               t = first.row[3] * weight;
        for (int entry = 1; entry < Skinning::EntriesPerVertex; ++entry)
        {
            if (entries[entry].weight == 0.0f)
                break;
            const Rows& next = rows[entries[entry].bone];
            weight = Float4{} + entries[entry].weight;
            r0 += next.row[0] * weight;
            r1 += next.row[1] * weight;
            r2 += next.row[2] * weight;
            t += next.row[3] * weight;
        }

        // Position at byte 0; normal and the two further vectors after the texture
        // coordinate (byte 20, 32, 44). Only the position moves by t. A vector read 16
        // bytes wide must not reach past its vertex.
        Move<true>(from, to, 0, r0, r1, r2, &t);
        if constexpr (VectorCount > 1)
        {
            Move<true>(from, to, 20, r0, r1, r2, nullptr);
            Move<true>(from, to, 32, r0, r1, r2, nullptr);
            if (stride >= 44 + 16)
                Move<true>(from, to, 44, r0, r1, r2, nullptr);
            else
                Move<false>(from, to, 44, r0, r1, r2, nullptr);
        }
    }
}

} // namespace

void Skinning::Skin(const RiggedModel& model, const std::vector<Matrix>& skinMatrices,
                    std::uint8_t* target)
{
    std::vector<Rows> matrices;
    matrices.reserve(skinMatrices.size());
    for (const Matrix& matrix : skinMatrices)
        matrices.push_back(ToRows(matrix));
    const std::uint8_t* source = model.GetVertices().data();
    const std::uint8_t* skin = model.GetSkinData().data();
    const std::uint32_t count = model.GetVertexCount();
    const std::uint32_t stride = model.GetStride();
    // "XYZUVN9": position, texture coordinate, normal and two further vectors (56
    // bytes); "XYZUV": position and texture coordinate (20 bytes). The packed strides
    // get loops of their own.
    if (model.GetDeclaration() == &GeoModel::PositionTextureNormal())
        stride == 56 ? SkinVertices<4, 56>(source, skin, count, stride, matrices, target)
                     : SkinVertices<4, 0>(source, skin, count, stride, matrices, target);
    else
        stride == 20 ? SkinVertices<1, 20>(source, skin, count, stride, matrices, target)
                     : SkinVertices<1, 0>(source, skin, count, stride, matrices, target);
}

} // namespace Toolbox::Entities::Base
