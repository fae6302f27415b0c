#pragma once
// One node of an XML tree: an element, a text run (named "Text") or a comment (named
// "Comment"); only text runs and comments carry text. A node owns its attributes and
// its children; siblings are linked through `next`. Names and values compare as exact
// 16-bit unit sequences. Deleting a node deletes its whole subtree (without recursion,
// so long sibling lists and deep trees are safe) but not its following siblings.
//
// The nodes of a loaded document live in the document's storage and borrow their
// strings from its text: they are valid as long as the document is. Deleting one
// (RemoveChild, or delete after Detach) releases what it owns but leaves its memory to
// the document. To keep part of a loaded tree beyond its document, Clone it. Nodes
// made with new, AddChild or Clone are ordinary heap objects and may be added to any
// tree, loaded or not.

#include "io/XmlAttribute.h"

#include <new>
#include <string>
#include <string_view>

namespace Korvane::IO
{

class XmlNode
{
public:
    explicit XmlNode(std::u16string_view name) : name(name) {}
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    // Frees the memory of heap nodes only; a document's nodes go with the document.
    static void operator delete(XmlNode* node, std::destroying_delete_t);
    // Heap nodes come from the global heap; operator delete(void*) is for a heap node
    // whose construction failed.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* memory) { ::operator delete(memory); }
    // Deletes a node and every sibling that follows it.
    static void DeleteList(XmlNode* first);

    XmlNode* GetParent() const { return parent; }
    XmlNode* GetNext() const { return next; }
    XmlNode* GetFirstChild() const { return children; }
    XmlAttribute* GetFirstAttribute() const { return attributes; }

    const XmlString& GetName() const { return name; }
    void SetName(std::u16string_view newName) { name.Assign(newName); }
    // Null for a node without text. GetText copies loaded text out of the document's
    // buffer on its first request; GetTextView does not.
    const std::u16string* GetText() const { return text.IsNull() ? nullptr : &text.String(); }
    const XmlString* GetTextView() const { return text.IsNull() ? nullptr : &text; }
    void SetText(std::u16string_view newText) { text.Assign(newText); }
    void ClearText() { text.Clear(); }
    bool IsTextRun() const { return !text.IsNull() && name == u"Text"; }
    bool IsComment() const { return !text.IsNull() && name == u"Comment"; }

    XmlAttribute* FindAttribute(std::u16string_view attributeName) const;
    // The value, or null when the attribute is absent. GetAttribute copies a loaded value
    // out of the document's buffer on its first request; GetAttributeView does not.
    const std::u16string* GetAttribute(std::u16string_view attributeName) const;
    const XmlString* GetAttributeView(std::u16string_view attributeName) const;
    // Replaces the value, or appends a new attribute at the end of the list.
    void SetAttribute(std::u16string_view attributeName, std::u16string_view value);

    // A new last child.
    XmlNode* AddChild(std::u16string_view childName);
    // Detaches `node` from its parent (if any) and appends it as the last child.
    void AppendChild(XmlNode* node);
    // Unlinks `node` from this node's children; the caller owns it afterwards.
    void Detach(XmlNode* node);
    // Unlinks `node` and deletes it.
    void RemoveChild(XmlNode* node);

    // The first following sibling named `siblingName`; with `create`, a new last child of
    // this node's parent when there is none (a top-level node has no parent: null).
    XmlNode* FindNext(std::u16string_view siblingName, bool create);
    // The descendant reached by a '/'-separated path; creation is meant for single names.
    XmlNode* FindPath(std::u16string_view path, bool create);
    // FindPath without creation, for read-only trees.
    const XmlNode* Find(std::u16string_view path) const
    {
        return const_cast<XmlNode*>(this)->FindPath(path, false);
    }
    // Finds or creates a child for each of the source's children and merges into it, then
    // takes the source's attributes that this node lacks (all of them with `overwrite`).
    void Merge(const XmlNode& source, bool overwrite);
    // A deep copy of name, attributes and children (text is not copied), without parent.
    XmlNode* Clone() const;

private:
    friend class XmlParser;
    friend class XmlDocument;
    friend class XmlArena;

    XmlNode() = default;

    XmlNode* parent = nullptr;
    XmlNode* next = nullptr;
    XmlNode* children = nullptr;
    // The last of the children, so that appending does not walk the list.
    XmlNode* lastChild = nullptr;
    XmlAttribute* attributes = nullptr;
    XmlString name;
    XmlString text;
    // Set for nodes made in a document's storage.
    bool inDocument = false;
};

} // namespace Korvane::IO
