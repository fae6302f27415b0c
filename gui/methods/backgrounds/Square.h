#pragma once
// The square background ("background: square"): a colour over the surface's rectangle
// and ten image slots. Invisible until a style gives it a colour (blend alpha 0 draws
// nothing, images included). With a "surface" image only the images are drawn;
// otherwise the colour fills every pixel not covered by a corner image.
//
// Properties: "background-colour" (colour syntax, moves over "Fade" as a colour
// transition), "background-images" ("none" clears every slot) and
// "background-images:<slot>" (an image name or "none").

#include "gui/drawing/Colour.h"
#include "gui/methods/ImageSlots.h"
#include "gui/methods/SurfaceObject.h"

namespace Skein::Methods::Backgrounds
{

class Square : public SurfaceObject
{
public:
    explicit Square(Surfaces::Surface& surface) : SurfaceObject(surface) {}

    std::u16string_view TypeName() const override { return u"square"; }
    bool SetProperty(std::u16string_view name, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition) override;
    void Draw(Drawing::DrawContext& context) override;

    const Drawing::Colour& GetColour() const { return colour; }
    const ImageSlots& GetImages() const { return images; }

private:
    Drawing::Colour colour;
    ImageSlots images;
};

} // namespace Skein::Methods::Backgrounds
