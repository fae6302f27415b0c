#pragma once
// A button of a window's title bar that draws its sign itself: the close button a
// diagonal cross ("×"), the minimize button a short bar low in its square. The sign is
// drawn in "glyph-colour" (colour syntax, a colour transition over "Fade"), over the
// background and below the border, centred and scaled with the button; without that
// property it draws nothing, so a style sheet may draw the button with images instead.

#include "gui/drawing/Colour.h"
#include "gui/surfaces/Active.h"

namespace Skein::Surfaces
{

class TitleButton : public Active
{
public:
    enum class Sign : std::uint8_t
    {
        Close,
        Minimize,
    };

    TitleButton(Surface* parent, Sign sign, std::u16string_view name,
                std::u16string_view className);

    bool SetProperty(std::u16string_view propertyName, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition = nullptr) override;
    void DrawContent(Drawing::DrawContext& context) override;

    Sign GetSign() const { return sign; }
    const Drawing::Colour& GetGlyphColour() const { return glyphColour; }

private:
    Sign sign;
    Drawing::Colour glyphColour{0, 0};
};

} // namespace Skein::Surfaces
