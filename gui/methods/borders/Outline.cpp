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
    if (colour.blend == 0)
        return;
    Drawing::Rect place = GetSurface().GetPlace();
    std::int32_t width = place.width, height = place.height;
    context.SetColour(colour);
    images.Draw(context, width, height);
    using Slot = ImageSlots;
    std::int32_t left = thickness.left, top = thickness.top, right = thickness.right,
                 bottom = thickness.bottom;
    std::int32_t leftTopW = images.WidthOf(Slot::LeftTop),
                 leftTopH = images.HeightOf(Slot::LeftTop);
    std::int32_t rightTopW = images.WidthOf(Slot::RightTop),
                 rightTopH = images.HeightOf(Slot::RightTop);
    std::int32_t leftBottomW = images.WidthOf(Slot::LeftBottom),
                 leftBottomH = images.HeightOf(Slot::LeftBottom);
    std::int32_t rightBottomW = images.WidthOf(Slot::RightBottom),
                 rightBottomH = images.HeightOf(Slot::RightBottom);

    context.Fill({leftTopW, 0, width - leftTopW - rightTopW, top});
    std::int32_t leftStart = leftTopH > 0 ? leftTopH : top;
    context.Fill({0, leftStart, left, height - leftStart - leftBottomH});
    std::int32_t rightStart = rightTopH > 0 ? rightTopH : top;
    context.Fill({width - right, rightStart, right, height - rightStart - rightBottomH});
    std::int32_t bottomStart = leftBottomW > 0 ? leftBottomW : left;
    std::int32_t bottomEnd = rightBottomW > 0 ? rightBottomW : right;
    context.Fill({bottomStart, height - bottom, width - bottomStart - bottomEnd, bottom});
}

} // namespace Skein::Methods::Borders
