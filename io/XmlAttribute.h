#pragma once
// One attribute of an XML node: a name and a value (wide, owned), linked to the next
// attribute of the same node. The node owns its attributes.

#include <string>
#include <string_view>

namespace Korvane::IO
{

class XmlAttribute
{
public:
    XmlAttribute(std::u16string_view name, std::u16string_view value) : name(name), value(value) {}

    const std::u16string& GetName() const { return name; }
    const std::u16string& GetValue() const { return value; }
    void SetValue(std::u16string_view newValue) { value = newValue; }
    XmlAttribute* GetNext() const { return next; }

private:
    friend class XmlNode;
    friend class XmlParser;

    std::u16string name;
    std::u16string value;
    XmlAttribute* next = nullptr;
};

} // namespace Korvane::IO
