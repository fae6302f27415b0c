#pragma once
// KeyValues trees in XML, in two layouts.
//
// Typed layout (profiles, settings files): one element per node, named after the node
// with its spaces removed, with the attribute "Type" (the value type's name) and the
// value in "Value" (arrays: "Value0", "Value1", ...); children become child elements.
// Text values write a double quote as a backslash and a quote.
//
// Attribute layout (compact entity state): one element per node with children; each
// child without children becomes an attribute holding its value as text.
//
// Pointers never come back from a file: a "Ptr" or "PtrArray" read from XML holds null
// pointers, since an address read from outside data could only be dangerous.

#include <memory>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::IO
{

class XmlNode;

std::unique_ptr<XmlNode> ToTypedXml(const Collections::KeyValues& node);
std::unique_ptr<Collections::KeyValues> FromTypedXml(const XmlNode& element);
std::unique_ptr<XmlNode> ToAttributeXml(const Collections::KeyValues& node);

// The typed layout's attributes and children of `node`, added to an existing element
// (its name is kept), and the reverse into an existing node (its name is kept).
void WriteTypedXml(const Collections::KeyValues& node, XmlNode& element);
void ReadTypedXml(const XmlNode& element, Collections::KeyValues& node);

} // namespace Korvane::IO
