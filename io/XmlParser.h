#pragma once
// Builds XML nodes from text. Tolerant where the file format always was (white space
// between nodes is dropped, entities are decoded in attribute values only) and strict
// about structure: an unclosed text run, comment or tag, a wrong closing name or a
// missing '>' fails with "Malformed string: ..." showing the text around the failure.
// Sibling lists are parsed in a loop, so their length is bounded by memory only;
// nesting deeper than MaxDepth levels fails cleanly.

#include "io/XmlAttribute.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace Korvane::IO
{

class XmlNode;

class XmlParser
{
public:
    static constexpr int MaxDepth = 256;

    // The text ends at its first NUL unit, if it has one.
    explicit XmlParser(std::u16string_view text);

    // The first node of the top-level list (null for none); failures are wrapped in
    // "Could not create XML element from string.".
    XmlNode* ParseNodes();
    // The first attribute of a list that ends before a character that cannot start a
    // name ('>', '/', '?'); failures are wrapped in "Could not create XML-Attribute from
    // string.".
    XmlAttribute* ParseAttributes();

    std::size_t GetPosition() const { return position; }

private:
    char16_t At(std::size_t index) const { return index < text.size() ? text[index] : 0; }
    void SkipWhiteSpace();
    XmlNode* ParseList(XmlNode* parent, int depth);
    XmlAttribute* ParseAttributeList();
    void ReadValue(std::u16string& value, char16_t quote);
    bool ReadEntity(std::u16string& value, bool mustMatch);
    [[noreturn]] void MalformedNodes(std::size_t failure, std::size_t listStart) const;
    [[noreturn]] static void MalformedAttributes();
    // The shared copy of a name, made on its first use in this text.
    XmlName NameOf(std::u16string_view name);

    std::u16string_view text;
    std::size_t position = 0;
    // Recently used names, by a hash of length and end characters: documents repeat
    // a small set of names, so nearly every lookup is one comparison.
    std::array<XmlName, 256> names;
};

} // namespace Korvane::IO
