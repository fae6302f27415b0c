/*
 * Gives a surface its text: it parses the text, font, alignment, margin, colour, line-count and
 * clip properties, reads the "Label" option, and draws laid-out runs. The font is acquired lazily
 * from the surface's desktop and cached together with the desktop that owns it. Every change goes
 * through Changed, which marks the layout stale, invalidates the surface and calls the TextChanged
 * hook. GetTextLayout then rebuilds the layout once from the shown text through LayOutText, with
 * Measure supplying widths. Drawing needs a font and paints shadow runs before text runs.
 */
#include "gui/surfaces/functionality/FuncLabel.h"

#include "core/strings/Numerals.h"
#include "gui/drawing/DrawContext.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/Surface.h"
#include "io/XmlNode.h"
#include "platform/text/FontFace.h"
#include "platform/text/SizedFont.h"

#include <cmath>
#include <cwctype>

namespace Skein::Surfaces::Functionality
{

namespace
{

// Strips quotes the same way as image names: "\"Hi\"" becomes Hi.
std::u16string_view Unquoted(std::u16string_view value)
{
    if (!value.empty() && value.front() == u'"')
    {
        value.remove_prefix(1);
        if (!value.empty() && value.back() == u'"')
            value.remove_suffix(1);
    }
    return value;
}

} // namespace

FuncLabel::~FuncLabel()
{
    DropFont();
}

void FuncLabel::DropFont()
{
    // The font is released only when a desktop supplied it; clearing fontTried lets the next
    // Font() call try again.
    if (font && fontOwner)
        fontOwner->ReleaseFont(font);
    font = nullptr;
    fontOwner = nullptr;
    fontTried = false;
}

Korvane::Text::SizedFont* FuncLabel::Font()
{
    Desktop* desktop = GetSurface().GetDesktop();
    // When the surface is on another desktop, or on none, the font from the old desktop is
    // released first.
    if (fontOwner != desktop)
        DropFont();
    // fontTried keeps a failed acquire from being retried on every call; only DropFont allows
    // another try.
    if (!fontTried && desktop)
    {
        fontTried = true;
        font = desktop->AcquireFont(family, face, size);
        fontOwner = font ? desktop : nullptr;
    }
    return font;
}

void FuncLabel::Changed()
{
    stale = true;
    GetSurface().Invalidate();
    TextChanged();
}

void FuncLabel::SetText(std::u16string_view newText)
{
    // The same text returns early: there is no invalidation and no TextChanged call.
    if (text == newText)
        return;
    text = newText;
    Changed();
}

bool FuncLabel::SetLabelProperty(std::u16string_view name, std::u16string_view value,
                                 const Korvane::Collections::KeyValues*)
{
    using Korvane::Strings::ParseFloat;
    if (name == u"text")
    {
        SetText(Unquoted(value));
        return true;
    }
    // Each recognised "font-" property drops the font, so the next Font() call acquires one with
    // the new settings. An unknown "font-" name returns false and changes nothing.
    if (name.substr(0, 5) == u"font-")
    {
        if (name == u"font-family")
            family = Unquoted(value);
        else if (name == u"font-face")
            face = Unquoted(value);
        else if (name == u"font-size")
            size = ParseFloat(value);
        else if (name == u"font-leading")
            leading = ParseFloat(value);
        else if (name == u"font-spacing")
            spacing = ParseFloat(value);
        else if (name == u"font-capital-shift")
            capitalShift = ParseFloat(value);
        else if (name == u"font-capital-enlarge")
            capitalEnlarge = ParseFloat(value);
        else
            return false;
        DropFont();
        Changed();
        return true;
    }
    if (name == u"text-align")
    {
        // All three alignments are reset to Start, then words are read left to right, with later
        // words overriding earlier ones. "justify-center bottom" gives horizontal Justify, centred
        // leftover lines and vertical End. "center" centres both directions.
        horizontal = justifyRest = vertical = TextAlign::Start;
        std::size_t at = 0;
        while (at < value.size())
        {
            std::size_t space = value.find(u' ', at);
            if (space == std::u16string_view::npos)
                space = value.size();
            std::u16string_view word = value.substr(at, space - at);
            // The step skips the space; double spaces give empty words, which match nothing.
            at = space + 1;
            if (word == u"left")
                horizontal = TextAlign::Start;
            else if (word == u"right")
                horizontal = TextAlign::End;
            else if (word == u"center")
                horizontal = vertical = TextAlign::Center;
            else if (word == u"top")
                vertical = TextAlign::Start;
            else if (word == u"bottom")
                vertical = TextAlign::End;
            else if (word == u"justify")
            {
                horizontal = vertical = TextAlign::Justify;
                justifyRest = TextAlign::Start;
            }
            else if (word.substr(0, 8) == u"justify-")
            {
                horizontal = TextAlign::Justify;
                std::u16string_view rest = word.substr(8);
                justifyRest = rest == u"center"    ? TextAlign::Center
                              : rest == u"right"   ? TextAlign::End
                              : rest == u"justify" ? TextAlign::Justify
                                                   : TextAlign::Start;
            }
        }
        Changed();
        return true;
    }
    if (name == u"text-margin")
        margin = Drawing::ParseShorthand(value);
    else if (name == u"text-colour")
        colour = Drawing::ParseColour(value);
    else if (name == u"text-shadow-colour")
        shadowColour = Drawing::ParseColour(value);
    else if (name == u"text-shadow-offset")
        shadowOffset = Drawing::ParseShorthand(value);
    else if (name == u"text-line-count" || name == u"line-count")
    {
        // "max 3" gives lineLimit 3, not fixed. "4" gives exactly 4 lines. "0", a negative number
        // or "auto" gives lineLimit 0, so the height decides.
        lineLimit = 0;
        fixedLines = unlimitedLines = false;
        if (value == u"infinite" || value == u"inf")
            unlimitedLines = true;
        else if (value.substr(0, 4) == u"max ")
            lineLimit = std::int32_t(
                std::max<std::int64_t>(0, Korvane::Strings::ParseNumeral(value.substr(4))));
        else if (value != u"auto")
        {
            lineLimit =
                std::int32_t(std::max<std::int64_t>(0, Korvane::Strings::ParseNumeral(value)));
            fixedLines = lineLimit > 0;
        }
    }
    else if (name == u"text-clip")
    {
        // Any other value clears both clip flags.
        clipHorizontal = value == u"horizontal" || value == u"clip";
        clipVertical = value == u"vertical" || value == u"clip";
    }
    else if (name == u"text-capitalize")
        capitalize = value == u"capitalize";
    else
        return false;
    Changed();
    return true;
}

bool FuncLabel::LoadLabelOption(const Korvane::IO::XmlNode& option)
{
    if (option.GetName() != u"Label")
        return false;
    Surface& surface = GetSurface();
    for (const Korvane::IO::XmlNode* child = option.GetFirstChild(); child;
         child = child->GetNext())
    {
        // Option values go through SetProperty, so they are parsed the same way as properties.
        if (child->GetName() == u"Text" && !child->IsTextRun())
        {
            if (const auto* value = child->GetAttributeView(u"Text"))
                surface.SetProperty(u"text", *value);
        }
        else if (child->GetName() == u"Properties")
        {
            if (const auto* clip = child->GetAttributeView(u"TextClip"))
                surface.SetProperty(u"text-clip", *clip);
            if (const auto* count = child->GetAttributeView(u"Linecount"))
                surface.SetProperty(u"line-count", *count);
        }
    }
    return true;
}

std::u16string FuncLabel::GetShownText() const
{
    Desktop* desktop = GetSurface().GetDesktop();
    // Translation comes before markup replacement, so a translated text may itself contain markup.
    std::u16string shown = ReplaceTextMarkup(desktop ? desktop->Translate(text) : text);
    if (capitalize)
        for (char16_t& unit : shown)
            if (unit < 0xD800 || unit >= 0xE000)
                unit = char16_t(std::towupper(wint_t(unit)));
    return shown;
}

float FuncLabel::Measure(std::u16string_view run)
{
    Korvane::Text::SizedFont* sized = Font();
    if (!sized)
        return 0;
    float width = 0;
    char32_t previous = 0;
    // Each UTF-16 unit is measured as its own code. Kerning applies between neighbours, and
    // spacing follows every unit, including the last. For "AB" with spacing 1, the width is
    // advance(A) + 1 + kerning(A, B) + advance(B) + 1.
    for (char16_t unit : run)
    {
        char32_t code = unit;
        if (previous)
            width += sized->GetKerning(previous, code).x;
        width += sized->GetGlyph(code, true)->GetAdvanceX() + spacing;
        previous = code;
    }
    return width;
}

std::int32_t FuncLabel::GetLineHeight()
{
    Korvane::Text::SizedFont* sized = Font();
    // Without a font, the font size serves as the line height. Rounding with ceil(x - 0.5) turns
    // 14.5 into 14 and 14.6 into 15.
    float exact = (sized ? sized->GetChain().GetLineHeight(size) : size) + leading;
    // Halves round down.
    return std::int32_t(std::ceil(exact - 0.5f));
}

std::int32_t FuncLabel::GetAscent()
{
    Korvane::Text::SizedFont* sized = Font();
    return sized ? std::int32_t(std::lround(sized->GetChain().GetAscender(size)))
                 : std::int32_t(size);
}

TextLayoutResult FuncLabel::LayOutFor(std::int32_t width, std::int32_t height)
{
    std::u16string shown = GetShownText();
    TextLayoutInput input;
    input.text = shown;
    input.measure = [this](std::u16string_view run) { return Measure(run); };
    // Margins shrink the box: width 100 with margins 5 and 5 gives 90. Width 8 gives 1, so margins
    // never turn a limit into unlimited; 0 or less stays unlimited.
    input.width = width > 0 ? std::max(width - margin.left - margin.right, 1) : 0;
    // With unlimited lines the height is passed as 0, so it no longer cuts the text.
    input.height =
        height > 0 && !unlimitedLines ? std::max(height - margin.top - margin.bottom, 1) : 0;
    input.lineLimit = lineLimit;
    input.fixedLines = fixedLines;
    input.lineHeight = GetLineHeight();
    input.ascent = GetAscent();
    input.horizontal = horizontal;
    input.justifyRest = justifyRest;
    input.vertical = vertical;
    return LayOutText(input);
}

const TextLayoutResult& FuncLabel::GetTextLayout()
{
    // The cached layout is returned until Changed or TextBoxChanged marks it stale.
    if (!stale)
        return layout;
    stale = false;
    Drawing::Rect place = GetSurface().GetPlace();
    layout = LayOutFor(place.width, place.height);
    return layout;
}

void FuncLabel::DrawRun(Drawing::DrawContext& context, const TextRun& run, float dx, float dy)
{
    // Run positions are relative to the inner box, so the margin is added back here.
    float x = float(margin.left) + run.x + dx;
    float baseline = float(margin.top) + run.baseline + dy;
    // The font is dereferenced directly; both callers check Font() first and return when it is
    // null.
    if (spacing == 0)
    {
        context.DrawText(*font, run.text, x, baseline);
        return;
    }
    // With spacing, each unit is drawn alone and the pen moves by the drawn width plus spacing,
    // matching Measure.
    for (std::size_t at = 0; at < run.text.size(); ++at)
        x += context.DrawText(*font, std::u16string_view(run.text).substr(at, 1), x, baseline) +
             spacing;
}

void FuncLabel::DrawLine(Drawing::DrawContext& context, std::u16string_view line, float x,
                         float baseline, const Drawing::Rect& clip)
{
    if (!Font() || !context.PushClip(clip))
        return;
    // The margins are subtracted because DrawRun adds them back, so the pen lands exactly at (x,
    // baseline).
    TextRun run{std::u16string(line), x - float(margin.left), baseline - float(margin.top)};
    if (shadowColour.blend > 0)
    {
        context.SetColour(shadowColour);
        DrawRun(context, run, float(shadowOffset.left), float(shadowOffset.top));
    }
    context.SetColour(colour);
    DrawRun(context, run, 0, 0);
    context.PopClip();
}

void FuncLabel::DrawLabel(Drawing::DrawContext& context)
{
    const TextLayoutResult& laid = GetTextLayout();
    if (!Font() || laid.runs.empty())
        return;
    // The clip starts as the whole surface; margins cut it only when the matching clip flag is
    // set.
    Drawing::Rect area = GetSurface().GetDesktopRect();
    Drawing::Rect clip = area;
    if (clipHorizontal)
    {
        clip.x += margin.left;
        clip.width -= margin.left + margin.right;
    }
    if (clipVertical)
    {
        clip.y += margin.top;
        clip.height -= margin.top + margin.bottom;
    }
    if (!context.PushClip(clip))
        return;
    // All shadow runs are drawn before any text, so no shadow covers a neighbouring run's text.
    if (shadowColour.blend > 0)
    {
        context.SetColour(shadowColour);
        for (const TextRun& run : laid.runs)
            DrawRun(context, run, float(shadowOffset.left), float(shadowOffset.top));
    }
    context.SetColour(colour);
    for (const TextRun& run : laid.runs)
        DrawRun(context, run, 0, 0);
    context.PopClip();
}

} // namespace Skein::Surfaces::Functionality
