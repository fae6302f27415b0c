#pragma once
// One attribute of an XML node: a name and a value, linked to the next attribute of the
// same node. The node owns its attributes. Attributes of a loaded document live in the
// document's storage and borrow their strings from its text (see XmlString).

#include "io/XmlString.h"

#include <string_view>

namespace Korvane::IO
{

class XmlAttribute
{
public:
    XmlAttribute(std::u16string_view name, std::u16string_view value) : name(name), value(value) {}
    XmlAttribute(const XmlAttribute&) = delete;
    XmlAttribute& operator=(const XmlAttribute&) = delete;

    const XmlString& GetName() const { return name; }
    const XmlString& GetValue() const { return value; }
    void SetValue(std::u16string_view newValue) { value.Assign(newValue); }
    XmlAttribute* GetNext() const { return next; }

    // Deletes an attribute and every attribute that follows it.
    static void DeleteList(XmlAttribute* first);

private:
    friend class XmlNode;
    friend class XmlParser;
    friend class XmlArena;

    XmlAttribute() = default;

    XmlAttribute* next = nullptr;
    XmlString name;
    XmlString value;
    // Set for attributes made in a document's storage, which frees them all at once.
    bool inDocument = false;
};

} // namespace Korvane::IO
