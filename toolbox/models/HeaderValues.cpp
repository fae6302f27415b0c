/*
 * Typed access to header attributes built on the XML node's attribute lookup. An absent attribute
 * reads as empty text or zero, and Count adds a range check on top of Integer so callers get an
 * error naming the element and attribute instead of a truncated value. Child and EmptyChild create
 * missing elements, so readers can query sections that a header lacks.
 */
#include "toolbox/models/HeaderValues.h"

#include "core/debug/Exception.h"
#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"

namespace Toolbox::Models::HeaderValues
{

using Korvane::IO::XmlNode;

std::u16string Text(const XmlNode& node, std::u16string_view name)
{
    const std::u16string* value = node.GetAttribute(name);
    return value ? *value : std::u16string();
}

std::int64_t Integer(const XmlNode& node, std::u16string_view name)
{
    const std::u16string* value = node.GetAttribute(name);
    // An absent attribute reads as 0, so a missing count or offset looks the same as an explicit
    // zero.
    return value ? Korvane::Strings::ParseNumeral(*value) : 0;
}

std::uint32_t Count(const XmlNode& node, std::u16string_view name)
{
    std::int64_t value = Integer(node, name);
    // For example "-1" or "4294967296" fails here, while "4294967295" passes and narrows without
    // loss.
    if (value < 0 || value > std::int64_t(0xFFFFFFFF))
        throw new Korvane::Debug::Exception(u"<" + node.GetName() + u"> \"" + std::u16string(name) +
                                            u"\" is out of range (" +
                                            Korvane::Strings::FormatIntWide(value) + u").");
    return std::uint32_t(value);
}

float Float(const XmlNode& node, std::u16string_view name)
{
    const std::u16string* value = node.GetAttribute(name);
    return value ? Korvane::Strings::ParseFloat(*value) : 0.0f;
}

void SetInteger(XmlNode& node, std::u16string_view name, std::int64_t value)
{
    node.SetAttribute(name, Korvane::Strings::FormatIntWide(value));
}

void SetFloat(XmlNode& node, std::u16string_view name, float value)
{
    node.SetAttribute(name, Korvane::Strings::FormatFloatWide(value));
}

XmlNode& Child(XmlNode& node, std::u16string_view name)
{
    return *node.FindPath(name, true);
}

XmlNode& EmptyChild(XmlNode& node, std::u16string_view name)
{
    XmlNode& child = Child(node, name);
    // Removes the first child again and again until none remain, so a rewrite starts from an empty
    // element.
    while (XmlNode* first = child.GetFirstChild())
        child.RemoveChild(first);
    return child;
}

} // namespace Toolbox::Models::HeaderValues
