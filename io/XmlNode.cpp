#include "io/XmlNode.h"

#include <vector>

namespace Korvane::IO
{

XmlNode::~XmlNode()
{
    while (attributes)
    {
        XmlAttribute* following = attributes->next;
        delete attributes;
        attributes = following;
    }
    XmlNode* first = children;
    children = nullptr;
    DeleteList(first);
}

void XmlNode::DeleteList(XmlNode* first)
{
    // A node's children are spliced in front of its following siblings before it is
    // deleted, so no destructor recurses and nothing is allocated.
    while (first)
    {
        XmlNode* node = first;
        if (node->children)
        {
            XmlNode* last = node->children;
            while (last->next)
                last = last->next;
            last->next = node->next;
            first = node->children;
            node->children = nullptr;
        }
        else
        {
            first = node->next;
        }
        delete node;
    }
}

XmlNode* XmlNode::LastChild() const
{
    XmlNode* last = children;
    while (last && last->next)
        last = last->next;
    return last;
}

XmlAttribute* XmlNode::FindAttribute(std::u16string_view attributeName) const
{
    for (XmlAttribute* attribute = attributes; attribute; attribute = attribute->next)
        if (*attribute->name == attributeName)
            return attribute;
    return nullptr;
}

const std::u16string* XmlNode::GetAttribute(std::u16string_view attributeName) const
{
    XmlAttribute* attribute = FindAttribute(attributeName);
    return attribute ? &attribute->value : nullptr;
}

void XmlNode::SetAttribute(std::u16string_view attributeName, std::u16string_view value)
{
    XmlAttribute** link = &attributes;
    for (; *link; link = &(*link)->next)
        if (*(*link)->name == attributeName)
        {
            (*link)->value = value;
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
    if (node->parent)
        node->parent->Detach(node);
    node->parent = this;
    node->next = nullptr;
    if (XmlNode* last = LastChild())
        last->next = node;
    else
        children = node;
}

void XmlNode::Detach(XmlNode* node)
{
    for (XmlNode** link = &children; *link; link = &(*link)->next)
        if (*link == node)
        {
            *link = node->next;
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
    for (XmlNode* sibling = next; sibling; sibling = sibling->next)
        if (*sibling->name == siblingName)
            return sibling;
    if (create && parent)
        return parent->AddChild(siblingName);
    return nullptr;
}

XmlNode* XmlNode::FindPath(std::u16string_view path, bool create)
{
    if (path.empty())
        return this;
    if (!children)
        return create ? AddChild(path) : nullptr;
    std::size_t slash = path.find(u'/');
    if (slash == std::u16string_view::npos)
        return *children->name == path ? children : children->FindNext(path, create);
    if (slash == 0)
        return FindPath(path.substr(1), false);
    XmlNode* first = FindPath(path.substr(0, slash), create);
    return first ? first->FindPath(path.substr(slash + 1), false) : nullptr;
}

void XmlNode::Merge(const XmlNode& source, bool overwrite)
{
    for (const XmlNode* child = source.children; child; child = child->next)
        if (XmlNode* mine = FindPath(*child->name, true))
            mine->Merge(*child, overwrite);
    for (const XmlAttribute* attribute = source.attributes; attribute; attribute = attribute->next)
        if (overwrite || !FindAttribute(*attribute->name))
            SetAttribute(*attribute->name, attribute->value);
}

XmlNode* XmlNode::Clone() const
{
    XmlNode* copy = new XmlNode(name);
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
        childLink = &(*childLink)->next;
    }
    return copy;
}

} // namespace Korvane::IO
