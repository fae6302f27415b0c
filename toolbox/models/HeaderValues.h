#pragma once
// Reading and writing the attributes of ".nfobj" headers: decimal integers through the
// engine's numeral parser, floats with "C" conventions, 8-bit names widened and narrowed.
// Counts and sizes read here are checked for range, so the readers only ever multiply
// values that fit in 32 bits.

#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::IO
{
class XmlNode;
}

namespace Toolbox::Models::HeaderValues
{

// The attribute's text, empty when absent.
std::u16string Text(const Korvane::IO::XmlNode& node, std::u16string_view name);
std::int64_t Integer(const Korvane::IO::XmlNode& node, std::u16string_view name);
// An integer from 0 to 0xFFFFFFFF; anything else fails with the attribute's name.
std::uint32_t Count(const Korvane::IO::XmlNode& node, std::u16string_view name);
float Float(const Korvane::IO::XmlNode& node, std::u16string_view name);

void SetInteger(Korvane::IO::XmlNode& node, std::u16string_view name, std::int64_t value);
void SetFloat(Korvane::IO::XmlNode& node, std::u16string_view name, float value);

// The child element `name`, added empty when absent (so its attributes read as 0).
Korvane::IO::XmlNode& Child(Korvane::IO::XmlNode& node, std::u16string_view name);
// The child element `name` emptied of its children, added when absent.
Korvane::IO::XmlNode& EmptyChild(Korvane::IO::XmlNode& node, std::u16string_view name);

} // namespace Toolbox::Models::HeaderValues
