/*
 * Copies a list of vertex elements into a layout, noting whether it has a colour element of usage
 * index 0, and checks element lists against the declaration rules.
 */
#include "platform/gpu/VertexDeclaration.h"

#include <set>
#include <utility>

namespace Korvane::GPU
{

VertexDeclaration::VertexDeclaration(std::shared_ptr<DeviceLink> link,
                                     std::span<const VertexElement> declared)
    : DeviceObject(std::move(link), Pool::Managed, 0), elements(declared.begin(), declared.end())
{
    // Only colour index 0 sets the flag, so a layout whose only colour element has index 1 reports
    // HasColour false.
    for (const VertexElement& element : elements)
        if (element.usage == DeclarationUsage::Colour && element.usageIndex == 0)
            hasColour = true;
}

VertexDeclaration::~VertexDeclaration()
{
    Destroy();
}

bool VertexDeclaration::IsValid(std::span<const VertexElement> declared, std::uint32_t maxStreams)
{
    // Each (usage, usage index) pair may appear once; insert returns false in second when the pair
    // was already seen.
    std::set<std::pair<int, int>> seen;
    for (const VertexElement& element : declared)
    {
        if (DeclarationTypeSize(element.type) == 0 || element.method != 0 ||
            element.stream >= maxStreams)
            return false;
        switch (element.usage)
        {
        case DeclarationUsage::Position:
        case DeclarationUsage::Normal:
        case DeclarationUsage::TextureCoordinate:
        case DeclarationUsage::Colour:
            break;
        default:
            return false;
        }
        if (!seen.insert({int(element.usage), int(element.usageIndex)}).second)
            return false;
    }
    // An empty list gets through the loop but is still rejected here.
    return !declared.empty();
}

} // namespace Korvane::GPU
