/*
 * Turns a header path into its data path, reads both files whole, and passes the parsed document
 * with an ObjectData view to the target's Read. When the caller gives no target, the object is
 * created from the Meta Type, and an unknown type returns null without reading anything.
 */
#include "toolbox/models/LoadObject.h"

#include "core/debug/Exception.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "toolbox/models/Animation.h"
#include "toolbox/models/GeoModel.h"
#include "toolbox/models/HeaderValues.h"
#include "toolbox/models/Helpers.h"
#include "toolbox/models/ObjectData.h"
#include "toolbox/models/RiggedModel.h"

namespace Toolbox::Models
{

using Korvane::Debug::Exception;

namespace
{

constexpr std::u16string_view HeaderExtension = u".nfobj";

[[noreturn]] void NotFound(std::u16string_view path)
{
    throw new Exception(u"Could not find \u00AB" + std::u16string(path) + u"\u00BB");
}

std::unique_ptr<IObject> CreateByType(Korvane::IO::XmlNode& root)
{
    // Child adds an empty Meta to the in-memory document when it is missing, which gives an empty
    // type and a null result.
    std::u16string type = HeaderValues::Text(HeaderValues::Child(root, u"Meta"), u"Type");
    if (type == u"GeoModel")
        return std::make_unique<GeoModel>();
    if (type == u"RiggedModel")
        return std::make_unique<RiggedModel>();
    if (type == u"Animation")
        return std::make_unique<Animation>();
    if (type == u"Helpers")
        return std::make_unique<Helpers>();
    return nullptr;
}

std::unique_ptr<IObject> Load(Korvane::Core::VirtualFileMan& files, std::u16string_view path,
                              IObject* target)
{
    if (path.size() < HeaderExtension.size() ||
        path.substr(path.size() - HeaderExtension.size()) != HeaderExtension)
        NotFound(path);
    // For example, "a/b.nfobj" pairs with "a/b.nfdat".
    std::u16string dataPath(path.substr(0, path.size() - HeaderExtension.size()));
    dataPath += u".nfdat";
    if (!files.Exists(path))
        NotFound(path);
    if (!files.Exists(dataPath))
        NotFound(dataPath);

    auto headerFile = files.Open(path, Korvane::IO::OpenFlags::Read);
    Korvane::IO::XmlDocument document(*headerFile);
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t size = 0;
    auto dataFile = files.Open(dataPath, Korvane::IO::OpenFlags::Read);
    // An empty data file leaves bytes null and size 0, so any Take of a nonzero length fails.
    if (dataFile->GetSize() > 0)
        size = dataFile->ReadAll(bytes);
    ObjectData data(bytes.get(), size);

    std::unique_ptr<IObject> created;
    // Only failures inside this block are wrapped with the path. Opening the files and parsing the
    // header happen before it, and their failures pass through unwrapped.
    try
    {
        if (!document.GetRootElement())
            throw new Exception(u"The header has no root element.");
        if (!target)
        {
            created = CreateByType(*document.GetRootElement());
            target = created.get();
        }
        if (target)
        {
            // Find does not create Meta, so a header without it leaves the target's name as it
            // was. The name is set before Read runs.
            if (const Korvane::IO::XmlNode* meta = document.GetRootElement()->Find(u"Meta"))
                target->SetName(HeaderValues::Text(*meta, u"Name"));
            target->Read(*document.GetRootElement(), data);
        }
    }
    catch (Exception* cause)
    {
        throw new Exception(u"Could not load \u00AB" + std::u16string(path) + u"\u00BB", cause);
    }
    // When the caller supplies a target this stays null, and that overload discards it.
    return created;
}

} // namespace

std::unique_ptr<IObject> LoadObject(Korvane::Core::VirtualFileMan& files, std::u16string_view path)
{
    return Load(files, path, nullptr);
}

void LoadObject(Korvane::Core::VirtualFileMan& files, std::u16string_view path, IObject& target)
{
    Load(files, path, &target);
}

} // namespace Toolbox::Models
