/*
 * Outline border: SetProperty sends colour and thickness through the surface's MoveValue, which
 * may move them over a "Fade" transition, and hands every other name to the image slots. Draw
 * reads the current colour and thickness, draws the slot images, then fills the four bars with the
 * colour.
 */
#include "gui/methods/borders/Outline.h"

#include "gui/drawing/DrawContext.h"
#include "gui/surfaces/Surface.h"

namespace Skein::Methods::Borders
{

bool Outline::SetProperty(std::u16string_view name, std::u16string_view value,
                          const Korvane::Collections::KeyValues* transition)
{
    if (name == u"border-colour")
    {
        Surfaces::TransitionTarget target;
        target.colour = Drawing::ParseColour(value);
        GetSurface().MoveValue(&colour, Surfaces::TransitionKind::Colour, target, transition);
        return true;
    }
    if (name == u"border-thickness")
    {
        Surfaces::TransitionTarget target;
        target.sides = Drawing::ParseShorthand(value);
        GetSurface().MoveValue(&thickness, Surfaces::TransitionKind::Sides, target, transition);
        return true;
    }
    return images.SetProperty(GetSurface(), u"border-images", name, value);
}

void Outline::Draw(Drawing::DrawContext& context)
{
    // A zero blend alpha skips the images too.
    if (colour.blend == 0)
        return;
    Drawing::Rect place = GetSurface().GetPlace();
    std::int32_t width = place.width, height = place.height;
    context.SetColour(colour);
    images.Draw(context, width, height);
    std::int32_t left = thickness.left, top = thickness.top, right = thickness.right,
                 bottom = thickness.bottom;
    // The corner images' sizes (0 × 0 where a corner has none).
    const auto [leftTop, rightTop, leftBottom, rightBottom] = images.CornerSizes();

    // With no corner images the top bar spans the full width, so it owns the corner pixels and the
    // side bars start below it.
    context.Fill({leftTop.width, 0, width - leftTop.width - rightTop.width, top});
    // An 8-tall left-top image starts the left bar at y 8; without one the bar starts at y = top
    // thickness, under the top bar.
    std::int32_t leftStart = leftTop.height > 0 ? leftTop.height : top;
    context.Fill({0, leftStart, left, height - leftStart - leftBottom.height});
    std::int32_t rightStart = rightTop.height > 0 ? rightTop.height : top;
    context.Fill({width - right, rightStart, right, height - rightStart - rightBottom.height});
    // The bottom bar is cut short by the bottom corner images' widths, or else by the side bars'
    // thicknesses.
    std::int32_t bottomStart = leftBottom.width > 0 ? leftBottom.width : left;
    std::int32_t bottomEnd = rightBottom.width > 0 ? rightBottom.width : right;
    context.Fill({bottomStart, height - bottom, width - bottomStart - bottomEnd, bottom});
}

} // namespace Skein::Methods::Borders
