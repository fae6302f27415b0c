#pragma once
// An XML document: the top-level node list (its first node is the root), the
// attributes of the declaration line and the path of the file it came from.
//
// Load reads the declaration line ("<?xml ...?>", whose rest is not used), switches to
// UTF-8 when the declaration says encoding="utf-8" (or a byte-order mark did), and
// parses everything after it. Save writes UTF-8 without a byte-order mark: the fixed
// declaration, then one element per line indented by tabs, CR LF line ends. Text runs
// and comments are written back too; an element that holds text runs is written on one
// line, so reading the file again gives the same text.
//
// A loaded tree lives in the document's storage (see XmlNode): loading a large file
// costs one buffer for its text and a few blocks for its nodes.

#include "io/XmlNode.h"

#include <memory>
#include <string>
#include <string_view>

namespace Korvane::IO
{

class IFile;
class TextWriter;
class XmlArena;

class XmlDocument
{
public:
    // An empty document.
    XmlDocument();
    // Loads the file (opened by the caller, who releases it afterwards).
    explicit XmlDocument(IFile& file);
    // A document for writing, whose root is a new node with that name.
    explicit XmlDocument(std::u16string_view rootName);
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Replaces the tree and the declaration. Raises Debug::Exception on malformed input,
    // "Cannot read XML file «path»" around the parser's reason.
    void Load(IFile& file);
    void Save(TextWriter& writer) const;

    // The first node of the top level, which may be a comment or a text run.
    XmlNode* GetRoot() const { return root; }
    // The first element of the top level: what readers of a file's content want, so that
    // a comment before it is not taken for the content.
    XmlNode* GetRootElement() const
    {
        XmlNode* node = root;
        while (node && node->GetTextView())
            node = node->GetNext();
        return node;
    }
    XmlAttribute* GetDeclaration() const { return declaration; }
    const std::u16string& GetPath() const { return path; }

private:
    void Clear();
    // Load without the error's context.
    void Parse(IFile& file);

    XmlNode* root = nullptr;
    XmlAttribute* declaration = nullptr;
    std::u16string path;
    // The loaded text and the nodes made from it (none for a document made for writing).
    std::unique_ptr<XmlArena> storage;
};

} // namespace Korvane::IO
