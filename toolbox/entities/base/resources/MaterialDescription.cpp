/*
 * Builds a material description in two stages: Read walks the material's file and its imports
 * breadth-first, merging each file's root into one element, and Interpret turns the merged element
 * into an albedo path and blend codes. FolderOf and Join split and rebuild the resource paths that
 * Read uses to name the files.
 */
#include "toolbox/entities/base/resources/MaterialDescription.h"

#include "core/debug/Exception.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"
#include "platform/graphics/States.h"

#include <set>
#include <vector>

namespace Toolbox::Entities::Base
{

using Korvane::Debug::Exception;
using Korvane::IO::XmlNode;
namespace BlendFactor = Korvane::Graphical::BlendFactor;

namespace
{
constexpr std::uint32_t BlendAdd = 1;
}

std::u16string MaterialDescription::FolderOf(std::u16string_view path)
{
    // For "props/crate" the last slash gives "props"; a path without a slash has no folder.
    std::size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? std::u16string()
                                              : std::u16string(path.substr(0, slash));
}

std::u16string MaterialDescription::Join(std::u16string_view folder, std::u16string_view name)
{
    if (folder.empty())
        return std::u16string(name);
    return std::u16string(folder) + u"/" + std::u16string(name);
}

std::unique_ptr<XmlNode> MaterialDescription::Read(Korvane::Core::VirtualFileMan& files,
                                                   std::u16string_view path)
{
    std::u16string folder = FolderOf(path);
    // With folder "props" (size 5) the name starts after the slash, at index 6, so "props/crate"
    // gives "crate".
    std::u16string ownName(folder.empty() ? path : path.substr(folder.size() + 1));
    std::vector<std::u16string> work{ownName};
    std::set<std::u16string> merged;
    auto root = std::make_unique<XmlNode>(u"Root");
    // Indexes rather than iterators, because imports are appended to work while it is being
    // walked.
    for (std::size_t next = 0; next < work.size(); ++next)
    {
        // Every import, even one named inside an imported file, is joined to the first material's
        // folder.
        std::u16string file = Join(folder, work[next]) + u".nfmat";
        std::u16string key = file;
        // The normalised spelling is the duplicate key, so a file met again under another spelling
        // or through an import cycle is merged only once.
        Korvane::Core::VirtualFileMan::NormalisePath(key);
        if (!merged.insert(key).second)
            continue;
        if (!files.Exists(file))
            throw new Exception(u"File \u00AB" + file +
                                u"\u00BB was not found for loading of material \u00AB" +
                                std::u16string(path) + u"\u00BB.");
        auto handle = files.Open(file, Korvane::IO::OpenFlags::Read);
        Korvane::IO::XmlDocument document(*handle);
        XmlNode* fileRoot = document.GetRootElement();
        // A file without a root element adds nothing, and its imports are not followed.
        if (!fileRoot)
            continue;
        if (const XmlNode* imports = fileRoot->Find(u"Import"))
            for (const XmlNode* entry = imports->GetFirstChild(); entry; entry = entry->GetNext())
                if (entry->GetName() == u"File")
                    if (const std::u16string* importPath = entry->GetAttribute(u"path"))
                        work.push_back(*importPath);
        root->Merge(*fileRoot, false);
    }
    return root;
}

MaterialDescription MaterialDescription::Interpret(const XmlNode& root, std::u16string_view path)
{
    MaterialDescription description;
    const XmlNode* textures = root.Find(u"Textures");
    const std::u16string* albedo = textures ? textures->GetAttribute(u"albedo") : nullptr;
    if (!albedo || albedo->empty())
        throw new Exception(u"Material \u00AB" + std::u16string(path) + u"\u00BB has no albedo.");
    description.albedo = *albedo;

    const XmlNode* shading = root.Find(u"Shading");
    const std::u16string* transparent = shading ? shading->GetAttribute(u"transparent") : nullptr;
    // Only the exact value "true" makes the material transparent; otherwise the blend fields keep
    // their defaults.
    description.transparent = transparent && *transparent == u"true";
    if (description.transparent)
    {
        const std::u16string* mode = shading->GetAttribute(u"mode");
        description.blendOperation = BlendAdd;
        // A missing mode means normal; for example, mode "additive" gives source alpha and
        // destination one, all three modes with the add operation.
        if (!mode || *mode == u"normal")
        {
            description.sourceBlend = BlendFactor::SourceAlpha;
            description.destinationBlend = BlendFactor::InverseSourceAlpha;
        }
        else if (*mode == u"additive")
        {
            description.sourceBlend = BlendFactor::SourceAlpha;
            description.destinationBlend = BlendFactor::One;
        }
        else if (*mode == u"multiply")
        {
            description.sourceBlend = BlendFactor::Zero;
            description.destinationBlend = BlendFactor::SourceColour;
        }
        else
            throw new Exception(u"Material \u00AB" + std::u16string(path) +
                                u"\u00BB has unknown transparency type \u00AB" + *mode +
                                u"\u00BB.");
    }
    return description;
}

} // namespace Toolbox::Entities::Base
