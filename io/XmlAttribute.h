#pragma once
// One attribute of an XML node: a name and a value (wide, owned), linked to the next
// attribute of the same node. The node owns its attributes.

#include <memory>
#include <string>
#include <string_view>

namespace Korvane::IO
{

// Element and attribute names are shared between the nodes that carry the same name
// (a parsed document holds each distinct name once), so large documents do not pay an
// allocation per name.
using XmlName = std::shared_ptr<const std::u16string>;

inline XmlName MakeXmlName(std::u16string_view name)
{
    return std::make_shared<const std::u16string>(name);
}

class XmlAttribute
{
public:
    XmlAttribute(std::u16string_view name, std::u16string_view value)
        : name(MakeXmlName(name)), value(value)
    {
    }
    XmlAttribute(XmlName name, std::u16string_view value) : name(std::move(name)), value(value) {}

    const std::u16string& GetName() const { return *name; }
    const std::u16string& GetValue() const { return value; }
    void SetValue(std::u16string_view newValue) { value = newValue; }
    XmlAttribute* GetNext() const { return next; }

private:
    friend class XmlNode;
    friend class XmlParser;

    XmlName name;
    std::u16string value;
    XmlAttribute* next = nullptr;
};

} // namespace Korvane::IO
