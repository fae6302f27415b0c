#pragma once
// A model object: the in-memory form of one ".nfobj" header with its ".nfdat" data file.
// Read fills the object from a parsed header and the data bytes; Write adds the object's
// elements to a header and appends its arrays to a data buffer; Save writes both files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Korvane::IO
{
class XmlNode;
}

namespace Toolbox::Models
{

class ObjectData;

class IObject
{
public:
    IObject() = default;
    IObject(const IObject&) = delete;
    IObject& operator=(const IObject&) = delete;

    // Writes PATH.nfobj and PATH.nfdat (a trailing ".nfobj" on `path` is dropped). An
    // existing header is read first so that elements written by other tools are kept.
    virtual void Save(Korvane::Core::VirtualFileMan& files, std::u16string_view path) const;
    virtual void Write(std::vector<std::uint8_t>& data, Korvane::IO::XmlNode& root) const;
    virtual ~IObject() = default;
    virtual void Read(Korvane::IO::XmlNode& root, const ObjectData& data);

    const std::u16string& GetName() const { return name; }
    void SetName(std::u16string_view newName) { name = newName; }

private:
    std::u16string name;
};

} // namespace Toolbox::Models
