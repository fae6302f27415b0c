#pragma once
// Walking the elements of the XML trees the text readers take: text runs and comments
// sit between elements in a tree and are skipped.

#include <string_view>

namespace Korvane::IO
{
class XmlNode;
}

namespace Korvane::Text
{

bool IsElement(const IO::XmlNode& node);
// The first element of a sibling list (the root element of a document's node list).
const IO::XmlNode* FirstElement(const IO::XmlNode* node);
const IO::XmlNode* FirstChildNamed(const IO::XmlNode& parent, std::u16string_view name);
const IO::XmlNode* NextSiblingNamed(const IO::XmlNode& node, std::u16string_view name);

} // namespace Korvane::Text
