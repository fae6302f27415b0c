#include "gui/methods/backgrounds/Square.h"

#include "gui/drawing/DrawContext.h"
#include "gui/surfaces/Surface.h"

#include <algorithm>

namespace Skein::Methods::Backgrounds
{

bool Square::SetProperty(std::u16string_view name, std::u16string_view value,
                         const Korvane::Collections::KeyValues* transition)
{
    if (name == u"background-colour")
    {
        Surfaces::TransitionTarget target;
        target.colour = Drawing::ParseColour(value);
        GetSurface().MoveValue(&colour, Surfaces::TransitionKind::Colour, target, transition);
        return true;
    }
    return images.SetProperty(GetSurface(), u"background-images", name, value);
}

void Square::Draw(Drawing::DrawContext& context)
{
    if (colour.blend == 0)
        return;
    Drawing::Rect place = GetSurface().GetPlace();
    std::int32_t width = place.width, height = place.height;
    context.SetColour(colour);
    images.Draw(context, width, height);
    if (images.Get(ImageSlots::Whole))
        return;
    using Slot = ImageSlots;
    std::int32_t leftTopW = images.WidthOf(Slot::LeftTop),
                 leftTopH = images.HeightOf(Slot::LeftTop);
    std::int32_t rightTopW = images.WidthOf(Slot::RightTop),
                 rightTopH = images.HeightOf(Slot::RightTop);
    std::int32_t leftBottomW = images.WidthOf(Slot::LeftBottom),
                 leftBottomH = images.HeightOf(Slot::LeftBottom);
    std::int32_t rightBottomW = images.WidthOf(Slot::RightBottom),
                 rightBottomH = images.HeightOf(Slot::RightBottom);
    std::int32_t topBand = std::max(leftTopH, rightTopH);
    std::int32_t bottomBand = std::max(leftBottomH, rightBottomH);
    // The middle band, over the full width.
    context.Fill({0, topBand, width, height - topBand - bottomBand});
    // The top band: between the corners, then below the shorter corner.
    context.Fill({leftTopW, 0, width - leftTopW - rightTopW, topBand});
    context.Fill({0, leftTopH, leftTopW, topBand - leftTopH});
    context.Fill({width - rightTopW, rightTopH, rightTopW, topBand - rightTopH});
    // The bottom band: between the corners, then above the shorter corner.
    std::int32_t bottomY = height - bottomBand;
    context.Fill({leftBottomW, bottomY, width - leftBottomW - rightBottomW, bottomBand});
    context.Fill({0, bottomY, leftBottomW, bottomBand - leftBottomH});
    context.Fill({width - rightBottomW, bottomY, rightBottomW, bottomBand - rightBottomH});
}

} // namespace Skein::Methods::Backgrounds
