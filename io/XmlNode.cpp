/*
 * Implements the XmlAttribute and XmlNode operations: freeing lists, attribute lookup and update,
 * linking children, path lookup, merging and cloning. Every deletion checks the inDocument mark,
 * so objects carved from a document's storage are only destroyed, while heap objects are also
 * freed. Child lists keep `children`, `lastChild`, and each child's `parent` and `next`
 * consistent, and DeleteList relies on those links when it climbs back up the tree.
 */
#include "io/XmlNode.h"

namespace Korvane::IO
{

void XmlAttribute::DeleteList(XmlAttribute* first)
{
    while (first)
    {
        // The link is read before the attribute is destroyed.
        XmlAttribute* following = first->next;
        if (first->inDocument)
            first->~XmlAttribute();
        else
            delete first;
        first = following;
    }
}

XmlNode::~XmlNode()
{
    XmlAttribute::DeleteList(attributes);
    XmlNode* first = children;
    children = nullptr;
    lastChild = nullptr;
    // Inside DeleteList, each node is deleted only after its children are gone, so this call
    // returns at once; after a direct delete, it frees the whole subtree.
    DeleteList(first);
}

void XmlNode::operator delete(XmlNode* node, std::destroying_delete_t)
{
    // The mark is read first, since the object may not be touched once its destructor has run.
    const bool inDocument = node->inDocument;
    node->~XmlNode();
    if (!inDocument)
        ::operator delete(node);
}

void XmlNode::DeleteList(XmlNode* first)
{
    if (!first)
        return;
    // Depth first through the parent links: a node is deleted once its children are
    // gone, so no destructor recurses and nothing is allocated.
    XmlNode* const top = first->parent;
    XmlNode* node = first;
    while (node)
    {
        if (node->children)
        {
            node = node->children;
            continue;
        }
        // Both links are read before the node is destroyed.
        XmlNode* following = node->next;
        XmlNode* up = node->parent;
        delete node;
        if (following)
            node = following;
        else if (up != top)
        {
            // Every child of `up` is gone, so clearing its links makes it a leaf that the next
            // pass deletes. Trace: for A with children B and C, B and then C are deleted, A is
            // cleared, then A is deleted and the walk moves on to A's next sibling.
            up->children = nullptr;
            up->lastChild = nullptr;
            node = up;
        }
        else
            node = nullptr;
    }
}

XmlAttribute* XmlNode::FindAttribute(std::u16string_view attributeName) const
{
    for (XmlAttribute* attribute = attributes; attribute; attribute = attribute->next)
        if (attribute->name == attributeName)
            return attribute;
    return nullptr;
}

const XmlString* XmlNode::GetAttributeView(std::u16string_view attributeName) const
{
    XmlAttribute* attribute = FindAttribute(attributeName);
    return attribute ? &attribute->value : nullptr;
}

const std::u16string* XmlNode::GetAttribute(std::u16string_view attributeName) const
{
    XmlAttribute* attribute = FindAttribute(attributeName);
    return attribute ? &attribute->value.String() : nullptr;
}

void XmlNode::SetAttribute(std::u16string_view attributeName, std::u16string_view value)
{
    // Walking a pointer to the link lets a missing name append without a separate last pointer.
    // The new attribute is a heap object even on a loaded node.
    XmlAttribute** link = &attributes;
    for (; *link; link = &(*link)->next)
        if ((*link)->name == attributeName)
        {
            (*link)->value.Assign(value);
            return;
        }
    *link = new XmlAttribute(attributeName, value);
}

XmlNode* XmlNode::AddChild(std::u16string_view childName)
{
    XmlNode* child = new XmlNode(childName);
    AppendChild(child);
    return child;
}

void XmlNode::AppendChild(XmlNode* node)
{
    // Appending a node to its current parent moves it to the end.
    if (node->parent)
        node->parent->Detach(node);
    node->parent = this;
    node->next = nullptr;
    if (lastChild)
        lastChild->next = node;
    else
        children = node;
    lastChild = node;
}

void XmlNode::Detach(XmlNode* node)
{
    // `previous` trails the match so that `lastChild` can step back. A node that is not a child
    // leaves everything unchanged.
    XmlNode* previous = nullptr;
    for (XmlNode** link = &children; *link; previous = *link, link = &(*link)->next)
        if (*link == node)
        {
            *link = node->next;
            if (lastChild == node)
                lastChild = previous;
            node->next = nullptr;
            node->parent = nullptr;
            return;
        }
}

void XmlNode::RemoveChild(XmlNode* node)
{
    Detach(node);
    delete node;
}

XmlNode* XmlNode::FindNext(std::u16string_view siblingName, bool create)
{
    // Only siblings after this node are searched.
    for (XmlNode* sibling = next; sibling; sibling = sibling->next)
        if (sibling->name == siblingName)
            return sibling;
    if (create && parent)
        return parent->AddChild(siblingName);
    return nullptr;
}

// Trace for "a/b": FindPath("a", create) finds or makes a, then a->FindPath("b", false). A leading
// '/' is skipped and turns creation off, and "a/" returns a itself.
XmlNode* XmlNode::FindPath(std::u16string_view path, bool create)
{
    if (path.empty())
        return this;
    if (!children)
        return create ? AddChild(path) : nullptr;
    std::size_t slash = path.find(u'/');
    if (slash == std::u16string_view::npos)
        return children->name == path ? children : children->FindNext(path, create);
    if (slash == 0)
        return FindPath(path.substr(1), false);
    XmlNode* first = FindPath(path.substr(0, slash), create);
    return first ? first->FindPath(path.substr(slash + 1), false) : nullptr;
}

void XmlNode::Merge(const XmlNode& source, bool overwrite)
{
    // Children are matched by name, so several source children sharing a name all merge into the
    // same first match.
    for (const XmlNode* child = source.children; child; child = child->next)
        if (XmlNode* mine = FindPath(child->name, true))
            mine->Merge(*child, overwrite);
    for (const XmlAttribute* attribute = source.attributes; attribute; attribute = attribute->next)
        if (overwrite || !FindAttribute(attribute->name))
            SetAttribute(attribute->name, attribute->value);
}

XmlNode* XmlNode::Clone() const
{
    // The copy and everything below it are heap nodes made through new. Cloning recurses once per
    // level of depth.
    XmlNode* copy = new XmlNode(name.View());
    XmlAttribute** link = &copy->attributes;
    for (const XmlAttribute* attribute = attributes; attribute; attribute = attribute->next)
    {
        *link = new XmlAttribute(attribute->name, attribute->value);
        link = &(*link)->next;
    }
    XmlNode** childLink = &copy->children;
    for (const XmlNode* child = children; child; child = child->next)
    {
        *childLink = child->Clone();
        (*childLink)->parent = copy;
        // `lastChild` follows each appended copy, so it ends on the last one.
        copy->lastChild = *childLink;
        childLink = &(*childLink)->next;
    }
    return copy;
}

} // namespace Korvane::IO
