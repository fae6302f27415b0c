/*
 * Resizes the container to the extent of its placed children. A child added or removed queues one
 * deferred fit, and every routing frame fits again before input is routed.
 */
#include "gui/surfaces/widgets/Container.h"

#include "gui/surfaces/Desktop.h"

namespace Skein::Surfaces
{

void Container::AddChild(Surface* child)
{
    Surface::AddChild(child);
    FitLater();
}

void Container::RemoveChild(Surface* child)
{
    Surface::RemoveChild(child);
    FitLater();
}

void Container::FitLater()
{
    // fitPosted keeps at most one deferred fit queued. Nothing is queued without a desktop or when
    // neither axis resizes.
    if (fitPosted || !GetDesktop() || (!GetResizeHorizontal() && !GetResizeVertical()))
        return;
    fitPosted = true;
    GetDesktop()->PostDeferred(
        [](void* argument)
        {
            auto* container = static_cast<Container*>(argument);
            // The flag is reset before fitting, so a fit that changes the children can queue
            // another.
            container->fitPosted = false;
            container->FitToContent();
        },
        this, this);
}

void Container::HandleInput(InputState& input)
{
    FitToContent();
    Surface::HandleInput(input);
}

void Container::FitToContent()
{
    if (!GetResizeHorizontal() && !GetResizeVertical())
        return;
    // Extents start at 0, so with no placed children a resizing axis becomes 0 pixels. Children
    // ending at x 40 and 70 give width 70.
    std::int32_t right = 0, bottom = 0;
    for (const Surface* child : GetChildren())
    {
        if (!child->IsPlaced())
            continue;
        Drawing::Rect place = child->GetPlace();
        right = std::max(right, place.Right());
        bottom = std::max(bottom, place.Bottom());
    }
    LayoutSpecification fitted = GetLayout();
    if (GetResizeHorizontal())
        fitted.width = LayoutEntry::Pixel(right);
    if (GetResizeVertical())
        fitted.height = LayoutEntry::Pixel(bottom);
    // The layout is set only when it differs, which avoids re-layout on every routing frame.
    if (!(fitted == GetLayout()))
        SetLayout(fitted);
}

} // namespace Skein::Surfaces
