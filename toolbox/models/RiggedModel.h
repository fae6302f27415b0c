#pragma once
// A skinned mesh: the mesh of GeoModel plus bones with their bind matrices and, per
// vertex, T skin entries of 8 bytes (a 32-bit bone index, then a 32-bit float weight).

#include "toolbox/models/GeoModel.h"

#include <array>

namespace Toolbox::Models
{

class RiggedModel : public GeoModel
{
public:
    static constexpr std::uint32_t BindMatrixBytes = 48;
    static constexpr std::uint32_t SkinEntryBytes = 8;

    struct Bone
    {
        std::string name;
        // 3 × 4, row-major: three rotation rows, then the translation row.
        std::array<float, 12> bindMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    };

    void Write(std::vector<std::uint8_t>& data, Korvane::IO::XmlNode& root) const override;
    void Read(Korvane::IO::XmlNode& root, const ObjectData& data) override;

    std::vector<Bone>& GetBones() { return bones; }
    const std::vector<Bone>& GetBones() const { return bones; }
    std::int32_t GetTransformationsPerVertex() const { return transformationsPerVertex; }
    // Sets T and resizes the skin data to vertex count × T entries.
    void SetTransformationsPerVertex(std::int32_t count);
    std::vector<std::uint8_t>& GetSkinData() { return skinData; }
    const std::vector<std::uint8_t>& GetSkinData() const { return skinData; }

private:
    std::vector<Bone> bones;
    std::int32_t transformationsPerVertex = 0;
    std::vector<std::uint8_t> skinData;
};

} // namespace Toolbox::Models
