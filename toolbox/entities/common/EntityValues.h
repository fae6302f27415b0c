#pragma once
// Reading the entities' XML elements and event values the same way everywhere: child
// elements by name (text runs and comments skipped), attributes with their "absent"
// defaults, and event values that may arrive as text, narrow text or numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::IO
{
class XmlNode;
}

namespace Toolbox::Entities::Common::EntityValues
{

// The first child element of that name, or null.
Korvane::IO::XmlNode* FindChild(Korvane::IO::XmlNode* element, std::u16string_view name);
// A decimal attribute ("C" conventions); `absent` when the attribute is missing.
float FloatAttribute(const Korvane::IO::XmlNode* element, std::u16string_view name, float absent);
// An attribute read with the numeral parser in `base`; `absent` when missing.
std::int64_t NumeralAttribute(const Korvane::IO::XmlNode* element, std::u16string_view name, int base,
                              std::int64_t absent);

// The value of the entry `key` directly under `values` as text (numbers in their text
// form); nothing when there is no such entry. An entry without a value gives "".
std::optional<std::u16string> Text(Korvane::Collections::KeyValues* values, std::string_view key);
// The entry as a float; nothing when absent (an entry without a value reads as 0).
std::optional<float> Float(Korvane::Collections::KeyValues* values, std::string_view key);
// The entry as an integer; nothing when absent.
std::optional<std::int32_t> Integer(Korvane::Collections::KeyValues* values, std::string_view key);

} // namespace Toolbox::Entities::Common::EntityValues
