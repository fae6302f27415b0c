/*
 * Extends the mesh with bones and per-vertex skin entries stored after the mesh bytes. At the
 * rig's DataStart come BoneCount bind matrices, then vertex count times TransformationsPerVertex
 * skin entries, each starting with a four-byte bone index. Read checks every skin entry's bone and
 * every bone number before it replaces the rig state, and Write appends the same layout in the
 * same order.
 */
#include "toolbox/models/RiggedModel.h"

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"
#include "toolbox/models/HeaderValues.h"
#include "toolbox/models/ObjectData.h"

#include <cstring>

namespace Toolbox::Models
{

using Korvane::Debug::Exception;
using Korvane::IO::XmlNode;
using Korvane::Strings::FormatIntWide;

void RiggedModel::SetTransformationsPerVertex(std::int32_t count)
{
    transformationsPerVertex = count;
    // Sizes zeroed skin data from the current vertex count, so the vertex format must be set
    // first; a count below 1 gives no skin data.
    skinData.assign(
        count < 1 ? 0 : std::size_t(GetVertexCount()) * std::size_t(count) * SkinEntryBytes, 0);
}

void RiggedModel::Read(XmlNode& root, const ObjectData& data)
{
    // The mesh is read first because the skin size depends on its vertex count. It stays committed
    // even if the rig checks below fail.
    GeoModel::Read(root, data);
    XmlNode& rig = HeaderValues::Child(root, u"RiggedModel");
    std::uint32_t boneCount = HeaderValues::Count(rig, u"BoneCount");
    std::uint32_t dataStart = HeaderValues::Count(rig, u"DataStart");
    std::int64_t perVertex = HeaderValues::Integer(rig, u"TransformationsPerVertex");
    if (perVertex > 0xFFFF)
        throw new Exception(u"<RiggedModel> \"TransformationsPerVertex\" is out of range (" +
                            FormatIntWide(perVertex) + u").");

    std::uint64_t matrixBytes = std::uint64_t(boneCount) * BindMatrixBytes;
    const std::uint8_t* matrices = data.Take(dataStart, matrixBytes, u"Bone matrices");
    // For example, 100 vertices with 4 per vertex give 400 entries, while a zero or negative
    // per-vertex value gives no skin data.
    std::uint64_t skinBytes =
        perVertex < 1 ? 0
                      : std::uint64_t(GetVertexCount()) * std::uint64_t(perVertex) * SkinEntryBytes;
    const std::uint8_t* skin = data.Take(dataStart + matrixBytes, skinBytes, u"Skin data");

    for (std::uint64_t entry = 0; entry < skinBytes / SkinEntryBytes; ++entry)
    {
        std::uint32_t bone;
        std::memcpy(&bone, skin + entry * SkinEntryBytes, 4);
        // With zero bones, every skin entry fails here.
        if (bone >= boneCount)
            throw new Exception(u"Skin entry " + FormatIntWide((long long)entry) + u" names bone " +
                                FormatIntWide(bone) + u" of " + FormatIntWide(boneCount) + u".");
    }

    std::vector<Bone> newBones(boneCount);
    XmlNode* names = rig.FindPath(u"Bones", false);
    std::uint32_t walked = 0;
    // Children are walked whatever their element name, at most BoneCount of them. A bone that no
    // child names keeps an empty name, and a repeated Number keeps the later name.
    for (XmlNode* node = names ? names->GetFirstChild() : nullptr; node && walked < boneCount;
         node = node->GetNext(), ++walked)
    {
        std::int64_t number = HeaderValues::Integer(*node, u"Number");
        if (number < 0 || number >= boneCount)
            throw new Exception(u"Bone number " + FormatIntWide(number) + u" is outside the " +
                                FormatIntWide(boneCount) + u" bones.");
        newBones[std::size_t(number)].name =
            Korvane::Strings::Narrow(HeaderValues::Text(*node, u"Name"));
    }
    for (std::uint32_t bone = 0; bone < boneCount; ++bone)
        std::memcpy(newBones[bone].bindMatrix.data(),
                    matrices + std::size_t(bone) * BindMatrixBytes, BindMatrixBytes);

    // Rig state changes only here, after all checks have passed.
    bones = std::move(newBones);
    transformationsPerVertex = std::int32_t(perVertex);
    skinData.assign(skin, skin + skinBytes);
}

void RiggedModel::Write(std::vector<std::uint8_t>& data, XmlNode& root) const
{
    WriteMesh(data, root, u"RiggedModel");
    XmlNode& rig = HeaderValues::Child(root, u"RiggedModel");
    HeaderValues::SetInteger(rig, u"Version", 2);
    HeaderValues::SetInteger(rig, u"BoneCount", std::int64_t(bones.size()));
    // Read after WriteMesh has appended the mesh arrays, so the matrices and skin data follow the
    // mesh bytes.
    HeaderValues::SetInteger(rig, u"DataStart", std::int64_t(data.size()));
    HeaderValues::SetInteger(rig, u"TransformationsPerVertex", transformationsPerVertex);
    XmlNode& names = HeaderValues::EmptyChild(rig, u"Bones");
    for (std::size_t bone = 0; bone < bones.size(); ++bone)
    {
        XmlNode* node = names.AddChild(u"Bone");
        HeaderValues::SetInteger(*node, u"Number", std::int64_t(bone));
        node->SetAttribute(u"Name", Korvane::Strings::Widen(bones[bone].name));
    }
    for (const Bone& bone : bones)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(bone.bindMatrix.data());
        data.insert(data.end(), bytes, bytes + BindMatrixBytes);
    }
    data.insert(data.end(), skinData.begin(), skinData.end());
}

} // namespace Toolbox::Models
