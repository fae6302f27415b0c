/*
 * Converts KeyValues trees to and from XmlNode trees in the typed layout, and writes them in the
 * attribute layout. ToTypedXml and WriteTypedXml recurse over children, each child going through
 * ToTypedXml. FromTypedXml and ReadTypedXml mirror them, so a tree written and read back keeps its
 * types, values and child order. Two things change on the way: names lose their spaces and
 * pointers come back null. The unnamed helpers give both writers the same element names, text
 * quoting and number formatting.
 */
#include "io/KeyValuesXml.h"

#include "core/collections/KeyValues.h"
#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"

#include <cstdint>

namespace Korvane::IO
{

using Collections::KeyValues;
using Collections::ValueType;

namespace
{

// Each byte of the narrow name becomes one UTF-16 unit of the same value, and spaces are dropped:
// "Player One" gives "PlayerOne". An empty name gives "Nameless".
std::u16string ElementName(const KeyValues& node)
{
    std::u16string name;
    for (char character : node.Name())
        if (character != ' ')
            name.push_back(char16_t(static_cast<unsigned char>(character)));
    return node.Name().empty() ? std::u16string(u"Nameless") : name;
}

// Text values write a double quote as a backslash and a quote.
std::u16string QuotedText(const KeyValues& node)
{
    std::u16string text;
    // Only a non-null value of the node's own text type is used; for any other node the quoted
    // text is empty.
    if (node.Type() == ValueType::String && node.StringValue())
        text = Strings::Widen(node.StringValue());
    else if (node.Type() == ValueType::WString && node.WStringValue())
        text = node.WStringValue();
    std::u16string quoted;
    quoted.reserve(text.size());
    for (char16_t character : text)
    {
        // Example: the text ab"c becomes ab\"c.
        if (character == u'"')
            quoted.push_back(u'\\');
        quoted.push_back(character);
    }
    return quoted;
}

bool HoldsText(const KeyValues& node)
{
    // False for a null value, so WriteTypedXml writes no "Value" for it, and ReadTypedXml, finding
    // none, restores a null string.
    return (node.Type() == ValueType::String && node.StringValue()) ||
           (node.Type() == ValueType::WString && node.WStringValue());
}

std::u16string PointerText(const void* pointer)
{
    // The address is written as a decimal integer; it is only informative, since ReadTypedXml
    // never reads it back.
    return Strings::FormatIntWide(
        static_cast<long long>(reinterpret_cast<std::uintptr_t>(pointer)));
}

std::u16string IndexedValue(std::int32_t index)
{
    // Array attribute names: index 2 gives "Value2".
    return u"Value" + Strings::FormatIntWide(index);
}

} // namespace

void WriteTypedXml(const KeyValues& node, XmlNode& element)
{
    // "Type" is written for every node, including types that have no value case below, so the
    // reader can pick its branch from it.
    element.SetAttribute(u"Type", Strings::Widen(Collections::ValueTypeName(node.Type())));
    switch (node.Type())
    {
    case ValueType::Int:
        element.SetAttribute(u"Value", Strings::FormatIntWide(node.IntValue()));
        break;
    case ValueType::Float:
        element.SetAttribute(u"Value", Strings::FormatFloatWide(node.FloatValue()));
        break;
    case ValueType::Ptr:
        element.SetAttribute(u"Value", PointerText(node.PtrValue()));
        break;
    case ValueType::IntArray:
        for (std::int32_t i = 0; i < node.Count(); ++i)
            element.SetAttribute(IndexedValue(i), Strings::FormatIntWide(node.IntAt(i)));
        break;
    case ValueType::FloatArray:
        for (std::int32_t i = 0; i < node.Count(); ++i)
            element.SetAttribute(IndexedValue(i), Strings::FormatFloatWide(node.FloatAt(i, 0.0f)));
        break;
    case ValueType::PtrArray:
        for (std::int32_t i = 0; i < node.Count(); ++i)
            element.SetAttribute(IndexedValue(i), PointerText(node.PtrAt(i)));
        break;
    case ValueType::String:
    case ValueType::WString:
        if (HoldsText(node))
            element.SetAttribute(u"Value", QuotedText(node));
        break;
    // None and any other type write no value attribute.
    default:
        break;
    }
    // Children are written in order, each as its own typed element; release hands the new element
    // to AppendChild.
    for (const KeyValues* child = node.FirstChild(); child; child = child->NextSibling())
        element.AppendChild(ToTypedXml(*child).release());
}

std::unique_ptr<XmlNode> ToTypedXml(const KeyValues& node)
{
    auto element = std::make_unique<XmlNode>(ElementName(node));
    WriteTypedXml(node, *element);
    return element;
}

void ReadTypedXml(const XmlNode& element, KeyValues& node)
{
    // Views into the document's text: a profile of half a million settings copies none.
    const XmlString* typeAttribute = element.GetAttributeView(u"Type");
    // A missing "Type" reads as empty and matches no branch below, so the node's value is left as
    // it is and only its children are read.
    std::u16string_view type = typeAttribute ? typeAttribute->View() : u"";
    const XmlString* value = element.GetAttributeView(u"Value");
    std::u16string_view valueText = value ? value->View() : std::u16string_view();
    if (type == u"Int")
    {
        // The numeral is parsed and then cut to 32 bits.
        node.SetInt("", std::int32_t(Strings::ParseNumeral(valueText)));
    }
    else if (type == u"Float")
    {
        node.SetFloat("", Strings::ParseFloat(valueText));
    }
    else if (type == u"Ptr")
    {
        node.SetPtr("", nullptr);
    }
    else if (type == u"String")
    {
        // An absent "Value" stands for a null string, the case HoldsText leaves unwritten; a
        // present but empty one gives an empty string.
        if (value)
            node.SetString("", std::string_view(Strings::Narrow(valueText)));
        else
            node.SetString("", static_cast<const char*>(nullptr));
    }
    else if (type == u"WString")
    {
        if (value)
            node.SetWString("", valueText);
        else
            node.SetWString("", static_cast<const char16_t*>(nullptr));
    }
    else if (type == u"IntArray" || type == u"FloatArray" || type == u"PtrArray")
    {
        // Items are read from Value0 upward and stop at the first missing index: Value0, Value1
        // and Value3 give two items.
        for (std::int32_t i = 0;; ++i)
        {
            const XmlString* item = element.GetAttributeView(IndexedValue(i));
            if (!item)
                break;
            if (type == u"IntArray")
                node.SetIntAt("", i, std::int32_t(Strings::ParseNumeral(item->View())));
            else if (type == u"FloatArray")
                node.SetFloatAt("", i, Strings::ParseFloat(item->View()));
            else
                node.SetPtrAt("", i, nullptr);
        }
    }
    for (const XmlNode* child = element.GetFirstChild(); child; child = child->GetNext())
        if (!child->GetTextView()) // text runs and comments are no settings
            node.AppendChild(FromTypedXml(*child).release());
}

std::unique_ptr<KeyValues> FromTypedXml(const XmlNode& element)
{
    // Spaces removed on writing are not restored: an element written for "Player One" reads back
    // as "PlayerOne".
    auto node = std::make_unique<KeyValues>(Strings::Narrow(element.GetName()));
    ReadTypedXml(element, *node);
    return node;
}

std::unique_ptr<XmlNode> ToAttributeXml(const KeyValues& node)
{
    // Only the node's children are written; the node's own value is not.
    auto element = std::make_unique<XmlNode>(ElementName(node));
    for (const KeyValues* child = node.FirstChild(); child; child = child->NextSibling())
    {
        // A child that has children becomes a nested element and its own value is dropped; a leaf
        // becomes an attribute named after it, with its spaces kept.
        if (child->FirstChild())
        {
            element->AppendChild(ToAttributeXml(*child).release());
            continue;
        }
        std::u16string name = Strings::Widen(child->Name());
        switch (child->Type())
        {
        case ValueType::None:
            element->SetAttribute(name, u"None");
            break;
        case ValueType::Int:
            element->SetAttribute(name, Strings::FormatIntWide(child->IntValue()));
            break;
        case ValueType::Float:
            element->SetAttribute(name, Strings::FormatFloatWide(child->FloatValue()));
            break;
        case ValueType::Ptr:
            element->SetAttribute(name, PointerText(child->PtrValue()));
            break;
        case ValueType::String:
        case ValueType::WString:
            // Text is quoted as in the typed layout; a null text gives an empty attribute.
            element->SetAttribute(name, QuotedText(*child));
            break;
        case ValueType::IntArray:
        case ValueType::FloatArray:
            // Array contents are not written, only this marker.
            element->SetAttribute(name, u"Unsupported");
            break;
        default:
            element->SetAttribute(u"Type", u"Unknown");
            break;
        }
    }
    return element;
}

} // namespace Korvane::IO
