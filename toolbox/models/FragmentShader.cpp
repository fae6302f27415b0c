/*
 * Reads and writes a shader object's XML lists and stored program bytes, and picks a version by
 * id. Read gathers every list into local vectors and moves them in only at the end. A missing node
 * or a program the data cannot hold therefore throws and leaves the object as it was. Read also
 * clears the selection, since an index into the old version list no longer holds. Write uses the
 * same node layout, so its output reads back to the same lists.
 */
#include "toolbox/models/FragmentShader.h"

#include "core/debug/Exception.h"
#include "io/XmlNode.h"
#include "toolbox/models/HeaderValues.h"
#include "toolbox/models/ObjectData.h"

namespace Toolbox::Models
{

using Korvane::Debug::Exception;
using Korvane::IO::XmlNode;

namespace
{

// Version entries and composed <Shader> entries share these three attributes, so one reader and
// one writer serve both.
FragmentShader::Version ReadPair(const XmlNode& node)
{
    return {HeaderValues::Text(node, u"ID"), HeaderValues::Text(node, u"VertexShader"),
            HeaderValues::Text(node, u"PixelShader")};
}

void WritePair(XmlNode& node, const FragmentShader::Version& pair)
{
    node.SetAttribute(u"ID", pair.id);
    node.SetAttribute(u"VertexShader", pair.vertexShader);
    node.SetAttribute(u"PixelShader", pair.pixelShader);
}

} // namespace

void FragmentShader::Read(XmlNode& root, const ObjectData& data)
{
    XmlNode* meta = root.FindPath(u"Meta", false);
    // A missing Meta node and a type other than "Shader" are refused alike.
    if (!meta || HeaderValues::Text(*meta, u"Type") != u"Shader")
        throw new Exception(u"Not a shader file!");
    XmlNode* shader = root.FindPath(u"Shader", false);
    if (!shader)
        throw new Exception(u"No <Shader> node.");
    // <Versions> is required, while <StoredVersions> and <ComposedShaders> may be absent and then
    // give empty lists.
    XmlNode* versionList = shader->FindPath(u"Versions", false);
    if (!versionList)
        throw new Exception(u"No <Versions> node.");

    std::vector<Version> newVersions, newComposed;
    std::vector<Switch> newSwitches;
    std::vector<StoredProgram> newPrograms;
    for (XmlNode* node = versionList->GetFirstChild(); node; node = node->GetNext())
        if (node->GetName() == u"Version")
            newVersions.push_back(ReadPair(*node));
    // Switches are direct children of <Shader>, not of a list node.
    for (XmlNode* node = shader->GetFirstChild(); node; node = node->GetNext())
        if (node->GetName() == u"Switch")
            newSwitches.push_back({HeaderValues::Text(*node, u"ID"),
                                   HeaderValues::Text(*node, u"Name"),
                                   HeaderValues::Text(*node, u"VertexShader"),
                                   HeaderValues::Text(*node, u"PixelShader")});
    if (XmlNode* stored = shader->FindPath(u"StoredVersions", false))
        for (XmlNode* node = stored->GetFirstChild(); node; node = node->GetNext())
        {
            if (node->GetName() != u"Version")
                continue;
            std::uint32_t start = HeaderValues::Count(*node, u"DataStart");
            std::uint32_t length = HeaderValues::Count(*node, u"DataLength");
            // Each program's bytes are copied into its own vector; the pointer into the data is
            // not kept.
            const std::uint8_t* bytes = data.Take(start, length, u"Shader program");
            newPrograms.push_back({HeaderValues::Text(*node, u"ID"),
                                   HeaderValues::Text(*node, u"ShaderType"),
                                   std::vector<std::uint8_t>(bytes, bytes + length)});
        }
    if (XmlNode* pairs = shader->FindPath(u"ComposedShaders", false))
        for (XmlNode* node = pairs->GetFirstChild(); node; node = node->GetNext())
            if (node->GetName() == u"Shader")
                newComposed.push_back(ReadPair(*node));

    versions = std::move(newVersions);
    switches = std::move(newSwitches);
    programs = std::move(newPrograms);
    composed = std::move(newComposed);
    selected = -1;
}

void FragmentShader::SelectVersion(std::u16string_view id)
{
    if (versions.empty())
        throw new Exception(u"Trying to set a shader version, but no versions are supported.");
    // The first version with a matching id wins. An id that is not found throws and leaves the
    // selection unchanged.
    for (std::size_t version = 0; version < versions.size(); ++version)
        if (versions[version].id == id)
        {
            selected = std::int32_t(version);
            return;
        }
    throw new Exception(u"Shader \"" + GetName() + u"\" has no version \"" + std::u16string(id) +
                        u"\".");
}

// The selected version is not written, so an object read back starts with no selection.
void FragmentShader::Write(std::vector<std::uint8_t>& data, XmlNode& root) const
{
    IObject::Write(data, root);
    HeaderValues::Child(root, u"Meta").SetAttribute(u"Type", u"Shader");
    XmlNode& shader = HeaderValues::EmptyChild(root, u"Shader");
    XmlNode* versionList = shader.AddChild(u"Versions");
    for (const Version& version : versions)
        WritePair(*versionList->AddChild(u"Version"), version);
    for (const Switch& entry : switches)
    {
        XmlNode* node = shader.AddChild(u"Switch");
        node->SetAttribute(u"ID", entry.id);
        node->SetAttribute(u"Name", entry.name);
        node->SetAttribute(u"VertexShader", entry.vertexShader);
        node->SetAttribute(u"PixelShader", entry.pixelShader);
    }
    XmlNode* stored = shader.AddChild(u"StoredVersions");
    for (const StoredProgram& program : programs)
    {
        XmlNode* node = stored->AddChild(u"Version");
        node->SetAttribute(u"ID", program.id);
        // DataStart is the data size before this program's bytes are appended, which is the offset
        // Read takes them from.
        HeaderValues::SetInteger(*node, u"DataStart", std::int64_t(data.size()));
        HeaderValues::SetInteger(*node, u"DataLength", std::int64_t(program.bytes.size()));
        node->SetAttribute(u"ShaderType", program.shaderType);
        data.insert(data.end(), program.bytes.begin(), program.bytes.end());
    }
    XmlNode* pairs = shader.AddChild(u"ComposedShaders");
    for (const Version& pair : composed)
        WritePair(*pairs->AddChild(u"Shader"), pair);
}

} // namespace Toolbox::Models
