/*
 * Draws a title-bar button's sign itself. A "glyph-colour" property is parsed and moved toward
 * with MoveValue under the given transition. DrawContent then strokes a cross or a low bar in that
 * colour, centred in the button and scaled with its shorter side.
 */
#include "gui/surfaces/widgets/TitleButton.h"

#include "gui/drawing/DrawContext.h"

#include <algorithm>
#include <cmath>

namespace Skein::Surfaces
{

TitleButton::TitleButton(Surface* parent, Sign sign, std::u16string_view name,
                         std::u16string_view className)
    : Active(parent, name, className), sign(sign)
{
}

bool TitleButton::SetProperty(std::u16string_view propertyName, std::u16string_view value,
                              const Korvane::Collections::KeyValues* transition)
{
    if (propertyName == u"glyph-colour")
    {
        TransitionTarget target;
        target.colour = Drawing::ParseColour(value);
        // Invalidate makes the button redraw with the new colour.
        MoveValue(&glyphColour, TransitionKind::Colour, target, transition);
        Invalidate();
        return true;
    }
    return Active::SetProperty(propertyName, value, transition);
}

void TitleButton::DrawContent(Drawing::DrawContext& context)
{
    Drawing::Rect place = GetPlace();
    float side = float(std::min(place.width, place.height));
    // A colour whose blend is 0, which is the default, draws nothing. A button whose shorter side
    // is under 6 pixels also draws nothing.
    if (glyphColour.blend == 0 || side < 6)
        return;
    // The sign spans the middle third of the square in strokes a fifteenth of it thick
    // (two pixels at least); the bar lies on whole pixels, so that it stays sharp.
    float middleX = float(place.width) / 2, middleY = float(place.height) / 2;
    // Example for a 30×30 button: half is 5 and thickness is max(2, round(2)) = 2. The cross runs
    // from (10,10) to (20,20) and from (10,20) to (20,10). The minimize bar lies at y = round(15 +
    // 4) = 19, from x 10 to 20.
    float half = side / 6, thickness = std::max(2.0f, std::round(side / 15));
    context.SetColour(glyphColour);
    if (sign == Sign::Close)
        context.DrawStrokes({{middleX - half, middleY - half, middleX + half, middleY + half},
                             {middleX - half, middleY + half, middleX + half, middleY - half}},
                            thickness);
    else
    {
        float low = std::round(middleY + half * 0.8f);
        context.DrawStrokes({{std::round(middleX - half), low, std::round(middleX + half), low}},
                            thickness);
    }
}

} // namespace Skein::Surfaces
