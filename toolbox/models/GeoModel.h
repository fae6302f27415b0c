#pragma once
// A static mesh: vertex bytes in one of the two known layouts (or an unknown one, which
// loads but cannot be drawn), triangle-list indices of 16 or 32 bits, the bounding box
// and the material assignment.

#include "toolbox/models/IModel.h"
#include "toolbox/models/TexModel.h"

namespace Korvane::Graphical
{
class VertexDeclaration;
}

namespace Toolbox::Models
{

class GeoModel : public IModel, public TexModel
{
public:
    struct Extents
    {
        float minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
    };

    // The two known vertex layouts: "XYZUV" (20 bytes: position, texture coordinate)
    // and "XYZUVN9" (56 bytes: position, texture coordinate, normal and six further
    // floats that travel with the vertex undeclared).
    static const Korvane::Graphical::VertexDeclaration& PositionTexture();
    static const Korvane::Graphical::VertexDeclaration& PositionTextureNormal();
    static constexpr std::uint32_t PositionTextureStride = 20;
    static constexpr std::uint32_t PositionTextureNormalStride = 56;

    void Write(std::vector<std::uint8_t>& data, Korvane::IO::XmlNode& root) const override;
    void Read(Korvane::IO::XmlNode& root, const ObjectData& data) override;
    virtual void SetVertexFormat(const Korvane::Graphical::VertexDeclaration* declaration,
                                 std::uint32_t stride, std::uint32_t count);
    virtual void SetIndexFormat(std::uint32_t bits, std::uint32_t count);

    const Korvane::Graphical::VertexDeclaration* GetDeclaration() const { return declaration; }
    std::uint32_t GetStride() const { return stride; }
    std::uint32_t GetVertexCount() const { return vertexCount; }
    std::uint32_t GetIndexBits() const { return indexBits; }
    std::uint32_t GetIndexCount() const { return indexCount; }
    std::vector<std::uint8_t>& GetVertices() { return vertices; }
    const std::vector<std::uint8_t>& GetVertices() const { return vertices; }
    std::vector<std::uint8_t>& GetIndices() { return indices; }
    const std::vector<std::uint8_t>& GetIndices() const { return indices; }
    const Extents& GetExtents() const { return extents; }
    // The box around the first three floats of every vertex.
    Extents ComputeExtents() const;

protected:
    // Writes the mesh part under the given type name.
    void WriteMesh(std::vector<std::uint8_t>& data, Korvane::IO::XmlNode& root,
                   std::u16string_view type) const;

private:
    const Korvane::Graphical::VertexDeclaration* declaration = nullptr;
    std::uint32_t stride = 0;
    std::uint32_t vertexCount = 0;
    std::vector<std::uint8_t> vertices;
    std::uint32_t indexBits = 0;
    std::uint32_t indexCount = 0;
    std::vector<std::uint8_t> indices;
    Extents extents;
};

} // namespace Toolbox::Models
