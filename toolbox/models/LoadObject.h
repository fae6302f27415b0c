#pragma once
// Loads a model object from its ".nfobj" header and ".nfdat" data file through the
// virtual file system. With a target the header is read into it; otherwise the object's
// class follows the header's Meta "Type" ("GeoModel", "RiggedModel", "Animation",
// "Helpers"); any other type gives null, which the caller reports.

#include <memory>
#include <string_view>

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Toolbox::Models
{

class IObject;

// Failures are engine exceptions: "Could not find «path»" for a wrong extension or a
// missing file; a damaged object fails with "Could not load «path»" around the cause.
std::unique_ptr<IObject> LoadObject(Korvane::Core::VirtualFileMan& files, std::u16string_view path);
void LoadObject(Korvane::Core::VirtualFileMan& files, std::u16string_view path, IObject& target);

} // namespace Toolbox::Models
