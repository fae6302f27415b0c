/*
 * Shared readers for entity XML (child elements, float and numeral attributes) and for KeyValues
 * event entries (text, float, integer). Each accepts a null container and then gives the caller's
 * default or an empty optional. Numeric entry conversions run on a clone, so the caller's tree is
 * never changed.
 */
#include "toolbox/entities/common/EntityValues.h"

#include "core/collections/KeyValues.h"
#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"

#include <memory>

namespace Toolbox::Entities::Common::EntityValues
{

using Korvane::Collections::KeyValues;
using Korvane::IO::XmlNode;

XmlNode* FindChild(XmlNode* element, std::u16string_view name)
{
    // Nodes with text are skipped, so only elements match; the first match in document order wins,
    // and a null element gives null.
    for (XmlNode* child = element ? element->GetFirstChild() : nullptr; child; child = child->GetNext())
        if (!child->GetText() && child->GetName() == name)
            return child;
    return nullptr;
}

float FloatAttribute(const XmlNode* element, std::u16string_view name, float absent)
{
    const std::u16string* text = element ? element->GetAttribute(name) : nullptr;
    // A present attribute is always parsed, even when empty; only a missing one gives `absent`.
    return text ? Korvane::Strings::ParseFloat(*text) : absent;
}

std::int64_t NumeralAttribute(const XmlNode* element, std::u16string_view name, int base, std::int64_t absent)
{
    const std::u16string* text = element ? element->GetAttribute(name) : nullptr;
    return text ? Korvane::Strings::ParseNumeral(*text, base) : absent;
}

std::optional<std::u16string> Text(KeyValues* values, std::string_view key)
{
    KeyValues* node = values ? values->Find(key) : nullptr;
    if (!node)
        return std::nullopt;
    // Checked in order: wide text, then narrow UTF-8 text, then an entry without a value as "",
    // then numbers converted on a clone.
    if (const char16_t* wide = node->WStringValue())
        return std::u16string(wide);
    if (const char* narrow = node->StringValue())
        return Korvane::Strings::FromUtf8(narrow);
    if (!node->HasValue())
        return std::u16string();
    // Numbers: their text form, from a copy so the event's tree stays as it came.
    std::unique_ptr<KeyValues> copy(node->Clone());
    copy->ToWString();
    const char16_t* converted = copy->WStringValue();
    return std::u16string(converted ? converted : u"");
}

std::optional<float> Float(KeyValues* values, std::string_view key)
{
    KeyValues* node = values ? values->Find(key) : nullptr;
    if (!node)
        return std::nullopt;
    // A present entry without a value reads as 0, so only a missing entry gives nothing.
    if (!node->HasValue())
        return 0.0f;
    std::unique_ptr<KeyValues> copy(node->Clone());
    copy->ToFloat();
    return copy->FloatValue();
}

std::optional<std::int32_t> Integer(KeyValues* values, std::string_view key)
{
    KeyValues* node = values ? values->Find(key) : nullptr;
    if (!node)
        return std::nullopt;
    if (!node->HasValue())
        return 0;
    std::unique_ptr<KeyValues> copy(node->Clone());
    copy->ToInt();
    return copy->IntValue();
}

} // namespace Toolbox::Entities::Common::EntityValues
