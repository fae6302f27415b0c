#pragma once
// Text of a surface (Label, ActiveLabel, ActiveGraphicalLabel, LabelField and the drop-down
// list): the text and font properties, the "Label" option element, the layout of the
// text inside the surface (TextLayout) and the drawing of its glyphs through the draw
// context. The text goes through the desktop's translation and the markup replacement
// before it is laid out; the layout is made again lazily after any change.
//
// Choices of this implementation:
//   - "text-margin" (left top right bottom) shrinks the box the text is laid out in; the
//     runs are drawn inside it.
//   - "text-shadow-colour" with a blend alpha above 0 draws the text once more, first,
//     moved by the left and top values of "text-shadow-offset".
//   - "text-capitalize" "capitalize" shows the text in capitals. "font-capital-shift" and
//     "font-capital-enlarge" are kept (GetCapitalShift and GetCapitalEnlarge) for fonts
//     with small capitals; the faces this engine ships have none, so they move nothing.
//   - "font-spacing" adds pixels after every character; "font-leading" adds pixels to the
//     line height.
//   - "text-line-count": "auto" lets the height decide; "infinite"/"inf" lets the text
//     take as many lines as it needs (the height no longer cuts it); a number n takes n
//     lines whatever the height; "max n" at most n, and fewer when the height holds fewer.
//     The "Linecount" attribute of the "Label" option is read the same way.
//   - "text-clip": "horizontal" keeps the glyphs between the left and right margins,
//     "vertical" between the top and bottom ones, "clip" both; without it the glyphs may
//     reach into the margins (never past the surface).
//   - The surface's own colour is "text-colour" (white by default).

#include "gui/drawing/Colour.h"
#include "gui/drawing/Rect.h"
#include "gui/surfaces/functionality/FuncSurface.h"
#include "gui/surfaces/functionality/TextLayout.h"

#include <memory>
#include <string>
#include <string_view>

namespace Korvane::Collections
{
class KeyValues;
}
namespace Korvane::IO
{
class XmlNode;
}
namespace Korvane::Text
{
class SizedFont;
}
namespace Skein::Drawing
{
class DrawContext;
}

namespace Skein::Surfaces
{
class Desktop;
}

namespace Skein::Surfaces::Functionality
{

class FuncLabel : public FuncSurface
{
public:
    explicit FuncLabel(Surface& surface) : FuncSurface(surface) {}
    ~FuncLabel() override;

    // True when `name` is a text property.
    bool SetLabelProperty(std::u16string_view name, std::u16string_view value,
                          const Korvane::Collections::KeyValues* transition);
    // True when `option` is the "Label" element.
    bool LoadLabelOption(const Korvane::IO::XmlNode& option);
    void DrawLabel(Drawing::DrawContext& context);
    // Draws one line of text as the label draws its runs (font, colour, shadow), its pen
    // at (x, baseline) from the surface's corner, cut to `clip` (desktop coordinates).
    void DrawLine(Drawing::DrawContext& context, std::u16string_view line, float x, float baseline,
                  const Drawing::Rect& clip);

    virtual void SetText(std::u16string_view text);
    const std::u16string& GetText() const { return text; }
    // The laid-out text (made now when something changed since).
    const TextLayoutResult& GetTextLayout();
    // The text as shown: translated, markup replaced, capitalised.
    std::u16string GetShownText() const;
    // Call when the surface's size changed.
    void TextBoxChanged() { stale = true; }
    std::int32_t GetLineHeight();
    // The font's ascent in pixels (the font size without a font).
    std::int32_t GetAscent();
    // The text laid out now for a box of `width` × `height` (0 or less: unlimited), as
    // the label would be with that inner size; the label's own layout is not touched.
    TextLayoutResult LayOutFor(std::int32_t width, std::int32_t height);
    // The width of a run of characters in the label's font, spacing and kerning.
    float MeasureText(std::u16string_view run) { return Measure(run); }
    const Drawing::Sides& GetTextMargin() const { return margin; }
    const Drawing::Colour& GetTextColour() const { return colour; }
    TextAlign GetHorizontalAlign() const { return horizontal; }
    float GetCapitalShift() const { return capitalShift; }
    float GetCapitalEnlarge() const { return capitalEnlarge; }

private:
    Korvane::Text::SizedFont* Font();
    void DropFont();
    float Measure(std::u16string_view run);
    void DrawRun(Drawing::DrawContext& context, const TextRun& run, float dx, float dy);
    void Changed();

protected:
    // Called whenever something the text's look depends on changed (after the surface
    // was invalidated).
    virtual void TextChanged() {}

private:
    std::u16string text;
    std::u16string family;
    std::u16string face = u"normal";
    float size = 12;
    float leading = 0;
    float spacing = 0;
    float capitalShift = 0;
    float capitalEnlarge = 0;
    TextAlign horizontal = TextAlign::Start;
    TextAlign justifyRest = TextAlign::Start;
    TextAlign vertical = TextAlign::Start;
    Drawing::Sides margin;
    Drawing::Colour colour{0xFFFFFFFFu, 0xFF};
    Drawing::Colour shadowColour{0xFF000000u, 0};
    Drawing::Sides shadowOffset{1, 1, 0, 0};
    std::int32_t lineLimit = 0;
    bool fixedLines = false;
    bool unlimitedLines = false;
    bool clipHorizontal = false;
    bool clipVertical = false;
    bool capitalize = false;

    Korvane::Text::SizedFont* font = nullptr;
    Desktop* fontOwner = nullptr;
    bool fontTried = false;
    bool stale = true;
    TextLayoutResult layout;
};

} // namespace Skein::Surfaces::Functionality
