#pragma once
// The outline border ("border: outline"): four bars of a colour with thicknesses left,
// top, right, bottom (1 each by default) and ten image slots. Invisible until a style
// gives it a colour. The bars stop short of the corner images:
//
//   top     from the left-top image's width to before the right-top image
//   left    from below the left-top image (or the top bar) to above the left-bottom image
//   right   from below the right-top image (or the top bar) to above the right-bottom image
//   bottom  from after the left-bottom image (or the left bar) to before the right-bottom
//           image (or the right bar)
//
// Properties: "border-colour" (colour syntax, a colour transition over "Fade"),
// "border-thickness" (four-value shorthand, a rectangle transition over "Fade"),
// "border-images" and "border-images:<slot>" as for the square background.

#include "gui/drawing/Colour.h"
#include "gui/drawing/Rect.h"
#include "gui/methods/ImageSlots.h"
#include "gui/methods/SurfaceObject.h"

namespace Skein::Methods::Borders
{

class Outline : public SurfaceObject
{
public:
    explicit Outline(Surfaces::Surface& surface) : SurfaceObject(surface) {}

    std::u16string_view TypeName() const override { return u"outline"; }
    bool SetProperty(std::u16string_view name, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition) override;
    void Draw(Drawing::DrawContext& context) override;

    const Drawing::Colour& GetColour() const { return colour; }
    const Drawing::Sides& GetThickness() const { return thickness; }
    const ImageSlots& GetImages() const { return images; }

private:
    Drawing::Colour colour;
    Drawing::Sides thickness{1, 1, 1, 1};
    ImageSlots images;
};

} // namespace Skein::Methods::Borders
