/*
 * Stores attachment points as Helper elements in the header plus fixed records in the data file:
 * 12 bytes of position floats, then 16 bytes of rotation quaternion. Read takes records in the
 * order of the Helper elements, starting at the list's DataStart. Write appends records to the
 * shared data buffer after whatever earlier writers put there.
 */
#include "toolbox/models/Helpers.h"

#include "core/strings/String.h"
#include "io/XmlNode.h"
#include "toolbox/models/HeaderValues.h"
#include "toolbox/models/ObjectData.h"

#include <cstring>

namespace Toolbox::Models
{

using Korvane::IO::XmlNode;

namespace
{
constexpr int WriterVersion = 1;
// Parent value written for a helper with no parent, and read back as no parent.
constexpr std::u16string_view NoParent = u"#";
} // namespace

const Helpers::Helper* Helpers::Find(std::string_view name) const
{
    for (const Helper& helper : helpers)
        if (helper.name == name)
            return &helper;
    return nullptr;
}

void Helpers::Read(XmlNode& root, const ObjectData& data)
{
    XmlNode& list = HeaderValues::Child(root, u"Helpers");
    std::uint64_t offset = HeaderValues::Count(list, u"DataStart");
    std::vector<Helper> newHelpers;
    for (XmlNode* node = list.GetFirstChild(); node; node = node->GetNext())
    {
        // Other child elements are skipped and do not use up a record.
        if (node->GetName() != u"Helper")
            continue;
        const std::uint8_t* record = data.Take(offset, RecordBytes, u"Helper record");
        offset += RecordBytes;
        Helper helper;
        helper.name = Korvane::Strings::Narrow(HeaderValues::Text(*node, u"Name"));
        std::u16string parent = HeaderValues::Text(*node, u"Parent");
        if (parent != NoParent)
            helper.parent = Korvane::Strings::Narrow(parent);
        std::memcpy(helper.position.data(), record, 12);
        std::memcpy(helper.rotation.data(), record + 12, 16);
        newHelpers.push_back(std::move(helper));
    }
    // Helpers are gathered apart and swapped in only after every record is taken, so a failed Take
    // leaves the existing helpers unchanged.
    helpers = std::move(newHelpers);
}

void Helpers::Write(std::vector<std::uint8_t>& data, XmlNode& root) const
{
    IObject::Write(data, root);
    HeaderValues::Child(root, u"Meta").SetAttribute(u"Type", u"Helpers");
    // Emptying the list drops Helper elements left from an earlier save of the same header.
    XmlNode& list = HeaderValues::EmptyChild(root, u"Helpers");
    HeaderValues::SetInteger(list, u"Version", WriterVersion);
    // Records start at the buffer's current end; if 40 bytes are already written, this is 40,
    // which is the offset Read starts from.
    HeaderValues::SetInteger(list, u"DataStart", std::int64_t(data.size()));
    for (const Helper& helper : helpers)
    {
        XmlNode* node = list.AddChild(u"Helper");
        node->SetAttribute(u"Name", Korvane::Strings::Widen(helper.name));
        node->SetAttribute(u"Parent", helper.parent ? Korvane::Strings::Widen(*helper.parent)
                                                    : std::u16string(NoParent));
        const auto* position = reinterpret_cast<const std::uint8_t*>(helper.position.data());
        const auto* rotation = reinterpret_cast<const std::uint8_t*>(helper.rotation.data());
        data.insert(data.end(), position, position + 12);
        data.insert(data.end(), rotation, rotation + 16);
    }
}

} // namespace Toolbox::Models
