/*
 * Walks XML sibling lists, treating any node that is neither a text run nor a comment as an
 * element, and finds elements by exact name among children or later siblings.
 */
#include "platform/text/XmlElements.h"

#include "io/XmlNode.h"

namespace Korvane::Text
{

bool IsElement(const IO::XmlNode& node)
{
    return !node.IsTextRun() && !node.IsComment();
}

const IO::XmlNode* FirstElement(const IO::XmlNode* node)
{
    while (node && !IsElement(*node))
        node = node->GetNext();
    return node;
}

const IO::XmlNode* FirstChildNamed(const IO::XmlNode& parent, std::u16string_view name)
{
    for (const IO::XmlNode* child = parent.GetFirstChild(); child; child = child->GetNext())
        if (child->GetName() == name && IsElement(*child))
            return child;
    return nullptr;
}

// Starts after the node itself, so passing back the last match yields the next one.
const IO::XmlNode* NextSiblingNamed(const IO::XmlNode& node, std::u16string_view name)
{
    for (const IO::XmlNode* next = node.GetNext(); next; next = next->GetNext())
        if (next->GetName() == name && IsElement(*next))
            return next;
    return nullptr;
}

} // namespace Korvane::Text
