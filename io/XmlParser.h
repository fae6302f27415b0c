#pragma once
// Builds XML nodes from text. Tolerant where the file format always was (white space
// between nodes is dropped, entities are decoded in attribute values only) and strict
// about structure: an unclosed text run, comment or tag, a wrong closing name or a
// missing '>' fails with "Malformed string: ..." showing the text around the failure.
// Sibling lists and nesting are walked in one loop, so the length of a list is bounded
// by memory only; nesting deeper than MaxDepth levels fails cleanly.
//
// The parser works on a private NUL-terminated copy of the text and decodes attribute
// values in place (a decoded value is never longer than its source). A document hands
// it its own buffer instead, and then the nodes are made in the document's storage
// and borrow their strings from that buffer; otherwise every node and string is an
// ordinary heap object that the caller owns.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Korvane::IO
{

class XmlArena;
class XmlAttribute;
class XmlNode;
class XmlString;

class XmlParser
{
public:
    static constexpr int MaxDepth = 256;
    // Units after the terminating NUL that a buffer handed to the parser keeps readable:
    // the text is scanned several units at a time.
    static constexpr std::size_t Padding = 8;

    // The text ends at its first NUL unit, if it has one.
    explicit XmlParser(std::u16string_view text);
    // Parses `length` units at `text` in place, making the nodes in `storage`; the buffer
    // holds length + 1 + Padding units. `originalText` gives the text as it was before
    // parsing, for the messages of failures.
    XmlParser(char16_t* text, std::size_t length, XmlArena& storage,
              std::function<std::u16string()> originalText);
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // The first node of the top-level list (null for none); failures are wrapped in
    // "Could not create XML element from string.".
    XmlNode* ParseNodes();
    // The first attribute of a list that ends before a character that cannot start a
    // name ('>', '/', '?'); failures are wrapped in "Could not create XML-Attribute from
    // string.".
    XmlAttribute* ParseAttributes();

    std::size_t GetPosition() const { return std::size_t(cursor - text); }

private:
    // Where a node list turned out malformed, and where the list being parsed began.
    struct Malformed
    {
        std::size_t failure;
        std::size_t listStart;
    };

    // InDocument: nodes in the storage, borrowing their strings; otherwise heap nodes
    // owning theirs.
    template <bool InDocument> XmlNode* ParseTree();
    template <bool InDocument> XmlAttribute* ReadAttributes();
    template <bool InDocument> XmlAttribute* ParseAttributeList();
    template <bool InDocument> XmlNode* NewNode();
    template <bool InDocument> XmlAttribute* NewAttribute();
    template <bool InDocument>
    static void SetString(XmlString& target, const char16_t* begin, const char16_t* end);
    const char16_t* ReadValue(char16_t quote, char16_t*& valueEnd);
    bool ReadEntity(char16_t*& out, bool mustMatch);
    [[noreturn]] void FailNodes(const char16_t* failure, const char16_t* listStart) const;
    [[noreturn]] static void FailAttributes();

    std::unique_ptr<char16_t[]> ownText;
    char16_t* text = nullptr;
    const char16_t* cursor = nullptr;
    XmlArena* storage = nullptr;
    std::function<std::u16string()> originalText;
};

} // namespace Korvane::IO
