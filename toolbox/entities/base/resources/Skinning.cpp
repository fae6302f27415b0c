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

Vector Load(const std::uint8_t* bytes)
{
    Vector vector;
    std::memcpy(&vector, bytes, 12);
    return vector;
}

void Store(std::uint8_t* bytes, const Vector& vector)
{
    std::memcpy(bytes, &vector, 12);
}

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

void Skinning::Skin(const RiggedModel& model, const std::vector<Matrix>& skinMatrices,
                    std::uint8_t* target)
{
    const std::uint32_t stride = model.GetStride();
    const bool withNormals = model.GetDeclaration() == &GeoModel::PositionTextureNormal();
    const int vectorCount = withNormals ? 4 : 1;
    const std::uint8_t* source = model.GetVertices().data();
    const std::uint8_t* skin = model.GetSkinData().data();
    std::memcpy(target, source, std::size_t(stride) * model.GetVertexCount());
    for (std::uint32_t vertex = 0; vertex < model.GetVertexCount(); ++vertex)
    {
        const std::uint8_t* from = source + std::size_t(vertex) * stride;
        std::uint8_t* to = target + std::size_t(vertex) * stride;
        const std::uint8_t* entries =
            skin + std::size_t(vertex) * EntriesPerVertex * RiggedModel::SkinEntryBytes;
        Vector sums[4];
        for (int entry = 0; entry < EntriesPerVertex; ++entry)
        {
            std::uint32_t bone;
            float weight;
            std::memcpy(&bone, entries + entry * RiggedModel::SkinEntryBytes, 4);
            std::memcpy(&weight, entries + entry * RiggedModel::SkinEntryBytes + 4, 4);
            if (entry > 0 && weight == 0.0f)
                break;
            // The loader checked every bone index against the bone count.
            const Matrix& matrix = skinMatrices[bone];
            for (int vector = 0; vector < vectorCount; ++vector)
            {
                // Position at byte 0; normal and the two further vectors after the
                // texture coordinate (byte 20, 32, 44).
                std::size_t offset = vector == 0 ? 0 : 20 + std::size_t(vector - 1) * 12;
                Vector moved = Transform(matrix, Load(from + offset), vector == 0);
                sums[vector].x += weight * moved.x;
                sums[vector].y += weight * moved.y;
                sums[vector].z += weight * moved.z;
            }
        }
        for (int vector = 0; vector < vectorCount; ++vector)
            Store(to + (vector == 0 ? 0 : 20 + std::size_t(vector - 1) * 12), sums[vector]);
    }
}

} // namespace Toolbox::Entities::Base
