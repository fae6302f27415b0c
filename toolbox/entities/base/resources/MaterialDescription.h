#pragma once
// What a ".nfmat" material file says, with its imports merged in. The material named P
// (a resource path without extension) reads P + ".nfmat" first, then every file named by
// an "Import/File" "path" (relative to P's folder) in the order met, imports of imports
// appended to the end. Each file's root is merged into one "Root" element without
// overwriting attributes already there: the material's own file wins over its imports,
// earlier imports over later ones. A file already merged is skipped, so import cycles end.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Korvane::IO
{
class XmlNode;
}

namespace Toolbox::Entities::Base
{

class MaterialDescription
{
public:
    // Reads and merges the files of material `path`. Fails with "File «…» was not found
    // for loading of material «…»." when one of them is missing.
    static std::unique_ptr<Korvane::IO::XmlNode> Read(Korvane::Core::VirtualFileMan& files,
                                                      std::u16string_view path);

    // Interprets a merged description. Fails with "Material «P» has no albedo." and
    // "Material «P» has unknown transparency type «mode».".
    static MaterialDescription Interpret(const Korvane::IO::XmlNode& root,
                                         std::u16string_view path);

    // The folder part of a resource path ("" when it has none).
    static std::u16string FolderOf(std::u16string_view path);
    // `name` inside `folder` ("folder/name", or `name` alone when folder is empty).
    static std::u16string Join(std::u16string_view folder, std::u16string_view name);

    std::u16string albedo; // the texture path relative to the material's folder
    bool transparent = false;
    std::uint32_t blendOperation = 1; // engine codes: add
    std::uint32_t sourceBlend = 0;
    std::uint32_t destinationBlend = 0;
};

} // namespace Toolbox::Entities::Base
