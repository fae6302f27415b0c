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
    // The corner images' sizes (0 × 0 where a corner has none).
    const auto [leftTop, rightTop, leftBottom, rightBottom] = images.CornerSizes();
    std::int32_t topBand = std::max(leftTop.height, rightTop.height);
    std::int32_t bottomBand = std::max(leftBottom.height, rightBottom.height);
    // The middle band, over the full width.
    context.Fill({0, topBand, width, height - topBand - bottomBand});
    // The top band: between the corners, then below the shorter corner.
    context.Fill({leftTop.width, 0, width - leftTop.width - rightTop.width, topBand});
    context.Fill({0, leftTop.height, leftTop.width, topBand - leftTop.height});
    context.Fill(
        {width - rightTop.width, rightTop.height, rightTop.width, topBand - rightTop.height});
    // The bottom band: between the corners, then above the shorter corner.
    std::int32_t bottomY = height - bottomBand;
    context.Fill(
        {leftBottom.width, bottomY, width - leftBottom.width - rightBottom.width, bottomBand});
    context.Fill({0, bottomY, leftBottom.width, bottomBand - leftBottom.height});
    context.Fill(
        {width - rightBottom.width, bottomY, rightBottom.width, bottomBand - rightBottom.height});
}

} // namespace Skein::Methods::Backgrounds
