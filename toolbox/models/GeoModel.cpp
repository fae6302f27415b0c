/*
 * Holds a mesh as raw index and vertex bytes plus per-alternative material lists, and moves it
 * between an XML header and the data file. Read checks both arrays against the data, and every
 * index against the vertex count, before anything is allocated. It then rebuilds the materials and
 * copies the bytes in. WriteMesh emits the header, merges the materials with those already in it,
 * and appends indices then vertices, the order Read expects. The declaration is a pointer compared
 * by address against two shared layouts.
 */
#include "toolbox/models/GeoModel.h"

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"
#include "platform/graphics/VertexDeclaration.h"
#include "platform/graphics/VertexLayouts.h"
#include "toolbox/models/HeaderValues.h"
#include "toolbox/models/ObjectData.h"

#include <algorithm>
#include <cstring>

namespace Toolbox::Models
{

using Korvane::Debug::Exception;
using Korvane::Graphical::VertexDeclaration;
using Korvane::IO::XmlNode;
using Korvane::Strings::FormatIntWide;

namespace
{

constexpr int WriterVersion = 1;
// Alternatives are switched by scripts and scenes; an index beyond this in a header is
// damage, not a model, and would make the reader allocate without bound.
constexpr std::uint32_t MaximumAlternative = 4096;

// memcpy reads the float from any byte offset, since a position at vertex × stride need not be
// aligned for a float.
float ReadFloat(const std::uint8_t* bytes)
{
    float value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

const VertexDeclaration& GeoModel::PositionTexture()
{
    // WriteMesh compares declarations against these by address, so any other declaration, even an
    // equal one, is written as "Unknown".
    return Korvane::Graphical::Layouts::PositionTexcoord;
}

const VertexDeclaration& GeoModel::PositionTextureNormal()
{
    return Korvane::Graphical::Layouts::PositionTexcoordNormal;
}

void GeoModel::SetVertexFormat(const VertexDeclaration* newDeclaration, std::uint32_t newStride,
                               std::uint32_t count)
{
    declaration = newDeclaration;
    // The vertex array is reallocated and zeroed only when the size changes; the same stride and
    // count keep the existing bytes. The declaration is replaced in every case.
    if (newStride != stride || count != vertexCount)
    {
        stride = newStride;
        vertexCount = count;
        vertices.assign(std::size_t(stride) * vertexCount, 0);
    }
}

void GeoModel::SetIndexFormat(std::uint32_t bits, std::uint32_t count)
{
    if (bits != indexBits || count != indexCount)
    {
        indexBits = bits;
        indexCount = count;
        // Bytes are count × (bits ÷ 8): 300 16-bit indices take 600 bytes.
        indices.assign(std::size_t(count) * (bits / 8), 0);
    }
}

GeoModel::Extents GeoModel::ComputeExtents() const
{
    // Starts inverted at ±9999999, so an empty model, or a stride too small to hold x, y, z, gives
    // a minimum above the maximum.
    Extents box{9999999.0f, 9999999.0f, 9999999.0f, -9999999.0f, -9999999.0f, -9999999.0f};
    if (stride < 12)
        return box;
    for (std::uint32_t vertex = 0; vertex < vertexCount; ++vertex)
    {
        // The first 12 bytes of each vertex are taken as the position x, y, z.
        const std::uint8_t* position = vertices.data() + std::size_t(vertex) * stride;
        float x = ReadFloat(position), y = ReadFloat(position + 4), z = ReadFloat(position + 8);
        box.minX = std::min(box.minX, x);
        box.minY = std::min(box.minY, y);
        box.minZ = std::min(box.minZ, z);
        box.maxX = std::max(box.maxX, x);
        box.maxY = std::max(box.maxY, y);
        box.maxZ = std::max(box.maxZ, z);
    }
    return box;
}

void GeoModel::Read(XmlNode& root, const ObjectData& data)
{
    XmlNode& mesh = HeaderValues::Child(root, u"GeoModel");
    std::u16string format = HeaderValues::Text(mesh, u"VertexFormat");
    std::uint32_t newStride = HeaderValues::Count(mesh, u"VertexLength");
    std::uint32_t newVertexCount = HeaderValues::Count(mesh, u"VertexCount");
    std::uint32_t newIndexBits = HeaderValues::Count(mesh, u"IndexLength");
    std::uint32_t newIndexCount = HeaderValues::Count(mesh, u"IndexCount");
    std::uint32_t dataStart = HeaderValues::Count(mesh, u"DataStart");

    // An unrecognised format leaves no declaration and a required stride of 0, so any stride
    // passes.
    const VertexDeclaration* newDeclaration = nullptr;
    std::uint32_t layoutStride = 0;
    if (format == u"XYZUV")
    {
        newDeclaration = &PositionTexture();
        layoutStride = PositionTextureStride;
    }
    else if (format == u"XYZUVN9")
    {
        newDeclaration = &PositionTextureNormal();
        layoutStride = PositionTextureNormalStride;
    }
    if (newStride < layoutStride)
        throw new Exception(u"Vertex format \"" + format + u"\" needs " +
                            FormatIntWide(layoutStride) + u" bytes per vertex, the header gives " +
                            FormatIntWide(newStride) + u".");
    // The index width is checked only when there are indices; with none, any IndexLength gives 0
    // index bytes.
    if (newIndexCount > 0 && newIndexBits != 16 && newIndexBits != 32)
        throw new Exception(u"Unsupported index length of " + FormatIntWide(newIndexBits) +
                            u" bits (16 or 32).");

    // The arrays are checked against the data before anything is allocated for them.
    std::uint64_t indexBytes = std::uint64_t(newIndexCount) * (newIndexBits / 8);
    std::uint64_t vertexBytes = std::uint64_t(newVertexCount) * newStride;
    const std::uint8_t* indexSource = data.Take(dataStart, indexBytes, u"Index data");
    // Vertices lie directly after the indices, the order WriteMesh appends them in. The sum is
    // computed in 64 bits.
    const std::uint8_t* vertexSource =
        data.Take(dataStart + indexBytes, vertexBytes, u"Vertex data");

    for (std::uint32_t index = 0; index < newIndexCount; ++index)
    {
        std::uint32_t vertex;
        if (newIndexBits == 16)
        {
            std::uint16_t value;
            std::memcpy(&value, indexSource + std::size_t(index) * 2, 2);
            vertex = value;
        }
        else
            std::memcpy(&vertex, indexSource + std::size_t(index) * 4, 4);
        // Every index must name an existing vertex; with no vertices, any index at all is refused.
        if (vertex >= newVertexCount)
            throw new Exception(u"Index " + FormatIntWide(index) + u" names vertex " +
                                FormatIntWide(vertex) + u" of " + FormatIntWide(newVertexCount) +
                                u".");
    }

    // Header extents are kept as stored, while WriteMesh recomputes them from the vertices.
    if (XmlNode* box = mesh.FindPath(u"Extents", false))
        extents = Extents{HeaderValues::Float(*box, u"MinX"), HeaderValues::Float(*box, u"MinY"),
                          HeaderValues::Float(*box, u"MinZ"), HeaderValues::Float(*box, u"MaxX"),
                          HeaderValues::Float(*box, u"MaxY"), HeaderValues::Float(*box, u"MaxZ")};
    else
        extents = Extents{};

    ClearAlternatives();
    // One or two trailing indices do not form a face and are not counted.
    std::uint32_t faceCount = newIndexCount / 3;
    if (XmlNode* materials = mesh.FindPath(u"Materials", false))
        for (XmlNode* entry = materials->GetFirstChild(); entry; entry = entry->GetNext())
        {
            if (entry->GetName() != u"Material")
                continue;
            std::uint32_t alternative = HeaderValues::Count(*entry, u"Alternative");
            std::uint32_t face = HeaderValues::Count(*entry, u"Face");
            if (alternative > MaximumAlternative)
                throw new Exception(u"Material alternative " + FormatIntWide(alternative) +
                                    u" is beyond the limit of " +
                                    FormatIntWide(MaximumAlternative) + u".");
            // Start faces may equal faceCount: with 300 indices there are 100 faces, so face 100
            // is accepted and face 101 is refused.
            if (face > faceCount)
                throw new Exception(u"Material start face " + FormatIntWide(face) +
                                    u" is beyond the model's " + FormatIntWide(faceCount) +
                                    u" faces.");
            SetMaterial(alternative, face, HeaderValues::Text(*entry, u"Material"));
        }

    // The arrays now have exactly indexBytes and vertexBytes bytes, so the copies below fill them.
    SetIndexFormat(newIndexBits, newIndexCount);
    SetVertexFormat(newDeclaration, newStride, newVertexCount);
    if (indexBytes)
        std::memcpy(indices.data(), indexSource, indexBytes);
    if (vertexBytes)
        std::memcpy(vertices.data(), vertexSource, vertexBytes);
}

void GeoModel::Write(std::vector<std::uint8_t>& data, XmlNode& root) const
{
    WriteMesh(data, root, u"GeoModel");
}

void GeoModel::WriteMesh(std::vector<std::uint8_t>& data, XmlNode& root,
                         std::u16string_view type) const
{
    IModel::Write(data, root);
    // The Meta type is the caller's, while the mesh node is always <GeoModel>, the node Read looks
    // for.
    HeaderValues::Child(root, u"Meta").SetAttribute(u"Type", type);

    XmlNode& mesh = HeaderValues::Child(root, u"GeoModel");
    HeaderValues::SetInteger(mesh, u"Version", WriterVersion);
    // Taken after the base write, this is the offset where the indices are appended below.
    std::uint64_t dataStart = data.size();
    mesh.SetAttribute(u"VertexFormat", declaration == &PositionTexture()         ? u"XYZUV"
                                       : declaration == &PositionTextureNormal() ? u"XYZUVN9"
                                                                                 : u"Unknown");

    Extents box = ComputeExtents();
    XmlNode& extentsNode = HeaderValues::Child(mesh, u"Extents");
    HeaderValues::SetFloat(extentsNode, u"MinX", box.minX);
    HeaderValues::SetFloat(extentsNode, u"MinY", box.minY);
    HeaderValues::SetFloat(extentsNode, u"MinZ", box.minZ);
    HeaderValues::SetFloat(extentsNode, u"MaxX", box.maxX);
    HeaderValues::SetFloat(extentsNode, u"MaxY", box.maxY);
    HeaderValues::SetFloat(extentsNode, u"MaxZ", box.maxZ);

    // A material another tool set in an existing header (for the same alternative and
    // start face) is kept over the one in memory, unless it is "none" or empty.
    TexModel merged;
    // The in-memory materials go into a scratch model first; EnsureAlternative gives an
    // alternative with no entries a place too.
    for (std::uint32_t alternative = 0; alternative < GetAlternatives().size(); ++alternative)
    {
        merged.EnsureAlternative(alternative);
        for (const Entry& entry : GetAlternatives()[alternative])
            merged.SetMaterial(alternative, entry.startFace, entry.material);
    }
    XmlNode& materials = HeaderValues::Child(mesh, u"Materials");
    for (XmlNode* entry = materials.GetFirstChild(); entry; entry = entry->GetNext())
    {
        if (entry->GetName() != u"Material")
            continue;
        std::int64_t alternative = HeaderValues::Integer(*entry, u"Alternative");
        std::int64_t face = HeaderValues::Integer(*entry, u"Face");
        std::u16string material = HeaderValues::Text(*entry, u"Material");
        // Header entries with a negative or unknown alternative, or an empty or "none" material,
        // never override.
        if (alternative < 0 || std::uint64_t(alternative) >= merged.GetAlternatives().size() ||
            material.empty() || material == u"none")
            continue;
        // A header entry counts only when the model has an entry with the same start face;
        // otherwise it is lost when the node is rewritten. The loop stops right after SetMaterial,
        // so it does not go on over a list that call changed.
        for (const Entry& mine : merged.GetAlternatives()[std::size_t(alternative)])
            if (mine.startFace == face)
            {
                merged.SetMaterial(std::uint32_t(alternative), mine.startFace, material);
                break;
            }
    }
    // From here on the node holds only the merged entries, written alternative by alternative.
    HeaderValues::EmptyChild(mesh, u"Materials");
    for (std::uint32_t alternative = 0; alternative < merged.GetAlternatives().size();
         ++alternative)
        for (const Entry& entry : merged.GetAlternatives()[alternative])
        {
            XmlNode* node = materials.AddChild(u"Material");
            HeaderValues::SetInteger(*node, u"Alternative", alternative);
            HeaderValues::SetInteger(*node, u"Face", entry.startFace);
            node->SetAttribute(u"Material", entry.material);
        }

    // VertexLength is the stride in bytes and IndexLength the index width in bits, the way Read
    // reads them.
    HeaderValues::SetInteger(mesh, u"VertexLength", stride);
    HeaderValues::SetInteger(mesh, u"VertexCount", vertexCount);
    HeaderValues::SetInteger(mesh, u"IndexLength", indexBits);
    HeaderValues::SetInteger(mesh, u"IndexCount", indexCount);
    HeaderValues::SetInteger(mesh, u"DataStart", std::int64_t(dataStart));
    // Indices are appended first and vertices right after them, starting at dataStart.
    data.insert(data.end(), indices.begin(), indices.end());
    data.insert(data.end(), vertices.begin(), vertices.end());
}

} // namespace Toolbox::Models
