/*
 * Implements an editable single-line text field on top of ActiveLabel. Pointer input (MouseEvent,
 * Pressed, AcceptStep) and typed units and keys (TypeText, TypeKey) either move the caret and
 * anchor indexes or edit a copy of the text, which ApplyEdit writes back in one go. caret, anchor
 * and scroll are the shared state: edits clamp them with KeepCaretInside, and KeepCaretVisible
 * then recomputes scroll from pixel measurements made through LineOrigin, EditedLine and TextX.
 * DrawContent reuses those measurements to place the selection, the text and the caret.
 */
#include "gui/surfaces/widgets/LabelField.h"

#include "gui/drawing/DrawContext.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/InputState.h"
#include "gui/surfaces/KeyboardMemory.h"
#include "io/XmlNode.h"
#include "platform/input/KeyRecord.h"
#include "platform/os/VirtualKeys.h"

#include <cmath>

namespace Skein::Surfaces
{

namespace
{

// UTF-16 lead units are 0xD800 to 0xDBFF and trail units are 0xDC00 to 0xDFFF; the helpers below
// use these ranges to keep caret places out of the middle of a pair.
bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit < 0xDC00;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit < 0xE000;
}

// The caret place one character before / after `index`.
std::size_t Before(const std::u16string& text, std::size_t index)
{
    if (index == 0)
        return 0;
    // Steps back one unit, and one more when that lands between a lead and a trail unit: for one
    // letter followed by a pair at 1 and 2, Before(3) gives 1.
    --index;
    if (index > 0 && IsLowSurrogate(text[index]) && IsHighSurrogate(text[index - 1]))
        --index;
    return index;
}

std::size_t After(const std::u16string& text, std::size_t index)
{
    if (index >= text.size())
        return text.size();
    // Stepping from the lead unit of a pair skips its trail unit too, so for the same text
    // After(1) gives 3; at or past the end, the size is returned.
    ++index;
    if (index < text.size() && IsLowSurrogate(text[index]) && IsHighSurrogate(text[index - 1]))
        ++index;
    return index;
}

} // namespace

LabelField::LabelField(Surface* parent, std::u16string_view name, std::u16string_view className)
    : ActiveLabel(parent, name, className)
{
}

LabelField::~LabelField()
{
    if (editing && GetDesktop())
        GetDesktop()->RemoveFocus(this);
}

bool LabelField::SetFieldProperty(std::u16string_view propertyName, std::u16string_view value)
{
    // Returns false for any other name so that both setters hand it on to ActiveLabel; a handled
    // colour repaints the field.
    if (propertyName == u"caret-colour")
    {
        caretColour = Drawing::ParseColour(value);
        caretColourSet = true;
    }
    else if (propertyName == u"selection-colour")
        selectionColour = Drawing::ParseColour(value);
    else
        return false;
    Invalidate();
    return true;
}

bool LabelField::SetProperty(std::u16string_view propertyName, std::u16string_view value,
                             const Korvane::Collections::KeyValues* transition)
{
    return SetFieldProperty(propertyName, value) ||
           ActiveLabel::SetProperty(propertyName, value, transition);
}

bool LabelField::SetInheritedProperty(std::u16string_view propertyName, std::u16string_view value,
                                      const Korvane::Collections::KeyValues* transition)
{
    return SetFieldProperty(propertyName, value) ||
           ActiveLabel::SetInheritedProperty(propertyName, value, transition);
}

void LabelField::LoadOption(const Korvane::IO::XmlNode& option)
{
    if (option.GetName() != u"LabelField")
    {
        ActiveLabel::LoadOption(option);
        return;
    }
    if (const auto* erase = option.GetAttributeView(u"Erase"))
    {
        if (*erase == u"Always")
            SetEraseAlways(true);
        else if (*erase == u"Next")
            SetEraseNext();
    }
    if (const auto* prevent = option.GetAttributeView(u"PreventEdit"))
        SetPreventEdit(*prevent == u"True");
}

void LabelField::SetText(std::u16string_view newText)
{
    ActiveLabel::SetText(newText);
    // applying is set only around ApplyEdit's own call, which keeps the caret where the edit left
    // it; text set from anywhere else moves caret and anchor to its end.
    if (!applying)
        caret = anchor = GetText().size();
}

// Clamps both indexes after the text got shorter, so that later substr, erase and insert calls
// stay within it.
void LabelField::KeepCaretInside()
{
    const std::u16string& text = GetText();
    caret = std::min(caret, text.size());
    anchor = std::min(anchor, text.size());
}

void LabelField::SetCaret(std::size_t index, bool extend)
{
    const std::u16string& text = GetText();
    index = std::min(index, text.size());
    // An index between the two units of a surrogate pair moves back to the pair's start.
    if (index > 0 && index < text.size() && IsLowSurrogate(text[index]) &&
        IsHighSurrogate(text[index - 1]))
        --index;
    // Nothing moves, so there is no scroll or repaint: the caret is already there, and either the
    // anchor is kept or it is there too.
    if (caret == index && (extend || anchor == index))
        return;
    caret = index;
    if (!extend)
        anchor = index;
    KeepCaretVisible();
    Invalidate();
}

void LabelField::SelectAll()
{
    anchor = 0;
    caret = GetText().size();
    Invalidate();
}

std::u16string LabelField::GetSelectedText() const
{
    return GetText().substr(GetSelectionStart(), GetSelectionEnd() - GetSelectionStart());
}

void LabelField::BeginEditing()
{
    if (IsDisabled())
        return;
    // The erase check comes before the editing check, so a call made while already editing still
    // clears the text; with eraseAlways the flag is set again at once, while "Next" is used up.
    if (eraseNext)
    {
        SetText(u"");
        eraseNext = eraseAlways;
    }
    if (editing)
        return;
    editing = true;
    caret = anchor = GetText().size();
    AddAdjective(u"Editing");
    if (GetDesktop())
        GetDesktop()->AddFocus(this);
    Invalidate();
}

void LabelField::EndEditing()
{
    if (!editing)
        return;
    editing = false;
    selecting = false;
    // With editing false, KeepCaretVisible resets scroll to 0, so the text shows from its start
    // again.
    KeepCaretVisible();
    RemoveAdjective(u"Editing");
    if (GetDesktop())
        GetDesktop()->RemoveFocus(this);
    Invalidate();
    // OnChoose fires only after the field has left the editing state and the focus list.
    if (HasListener(u"OnChoose"))
        Fire(u"OnChoose", nullptr);
}

void LabelField::MouseEvent(std::u16string_view type, const InputState& input, std::int32_t button)
{
    if (button != 0 || IsDisabled())
        return;
    std::int32_t x = input.x - GetDesktopRect().x;
    if (type == u"MousePress")
    {
        selecting = true;
        // pressIndex is recorded even when not editing, so Pressed can put the caret where the
        // press began.
        pressIndex = CaretIndexAt(x);
        if (editing)
            SetCaret(pressIndex);
    }
    else if (type == u"MouseDrag")
    {
        if (selecting && editing)
            SetCaret(CaretIndexAt(x), true);
    }
    else if (type == u"MouseRelease")
        selecting = false;
}

void LabelField::Pressed(const InputState& input, std::int32_t button)
{
    if (!IsDisabled() && !editing)
    {
        // The flag is read before BeginEditing, which may clear it; an erased field keeps its
        // caret at the end of the now empty text.
        bool erases = eraseNext;
        BeginEditing();
        if (!erases && button == 0)
        {
            // The click that began editing places the caret; a drag selected on its way.
            SetCaret(pressIndex);
            // First both caret and anchor go to the press place, then only the caret extends to
            // the cursor's current place: a press at index 2 dragged to index 5 selects 2 to 5.
            SetCaret(CaretIndexAt(input.x - GetDesktopRect().x), true);
        }
    }
    ActiveLabel::Pressed(input, button);
}

bool LabelField::EraseSelection(std::u16string& edited)
{
    if (caret == anchor)
        return false;
    std::size_t start = GetSelectionStart(), end = GetSelectionEnd();
    edited.erase(start, end - start);
    caret = anchor = start;
    return true;
}

void LabelField::ApplyEdit(const std::u16string& edited)
{
    // applying stops SetText from moving the caret to the end; the caret is then clamped to the
    // text that ActiveLabel kept and scrolled into view.
    applying = true;
    ActiveLabel::SetText(edited);
    applying = false;
    KeepCaretInside();
    KeepCaretVisible();
    Invalidate();
}

void LabelField::TypeText(std::u16string_view typed)
{
    if (!editing)
        return;
    KeepCaretInside();
    // The whole batch edits a copy, so the text is set and OnChange fires once per call, not once
    // per unit.
    std::u16string edited = GetText();
    bool changed = false;
    bool finished = false;
    for (char16_t unit : typed)
    {
        // The control character of a Control+letter the field took as a command.
        if (swallow && unit == swallow)
        {
            swallow = 0;
            continue;
        }
        // 8 erases the selection or the character before the caret, 127 the selection or the
        // character after it; at the start or end of the text they do nothing.
        if (unit == 8 || unit == 127)
        {
            if (EraseSelection(edited))
                changed = true;
            else if (unit == 8 && caret > 0)
            {
                std::size_t from = Before(edited, caret);
                edited.erase(from, caret - from);
                caret = anchor = from;
                changed = true;
            }
            else if (unit == 127 && caret < edited.size())
            {
                edited.erase(caret, After(edited, caret) - caret);
                changed = true;
            }
            continue;
        }
        if (unit == u'\r' || unit == u'\n' || unit == u'\t')
        {
            // A line end or tab stops the batch: units after it are dropped, the edits before it
            // are applied, and OnChange fires before EndEditing fires OnChoose.
            finished = true;
            break;
        }
        if (unit < 32)
            break;
        EraseSelection(edited);
        // A surrogate pair arrives as two units inserted one after the other, so the caret ends up
        // after the whole pair.
        edited.insert(edited.begin() + std::ptrdiff_t(caret), unit);
        caret = anchor = caret + 1;
        changed = true;
    }
    if (changed)
    {
        ApplyEdit(edited);
        if (HasListener(u"OnChange"))
            Fire(u"OnChange", nullptr);
    }
    if (finished)
        EndEditing();
}

void LabelField::TypeKey(const KeyStroke& key)
{
    if (!editing || !key.key)
        return;
    KeepCaretInside();
    const std::u16string& text = GetText();
    namespace Keys = Korvane::OS;
    switch (key.code)
    {
    case Keys::VK_LEFT:
        // With a selection and no Shift, Left and Right only collapse the selection to its start
        // or end.
        if (HasSelection() && !key.shift)
            SetCaret(GetSelectionStart());
        else
            SetCaret(Before(text, caret), key.shift);
        break;
    case Keys::VK_RIGHT:
        if (HasSelection() && !key.shift)
            SetCaret(GetSelectionEnd());
        else
            SetCaret(After(text, caret), key.shift);
        break;
    case Keys::VK_HOME:
    case Keys::VK_UP:
        SetCaret(0, key.shift);
        break;
    case Keys::VK_END:
    case Keys::VK_DOWN:
        SetCaret(text.size(), key.shift);
        break;
    case 'A':
        if (key.control)
        {
            SelectAll();
            swallow = 1; // the character Control+A types follows; it is no input
        }
        break;
    default:
        break;
    }
}

void LabelField::AcceptStep(InputState& input)
{
    if (editing)
    {
        // Only the first button counts; a press that starts off the field, or on a field whose
        // input another surface has taken, ends editing before the base step runs.
        std::int8_t first = input.buttons[0];
        bool pressed = first == Korvane::Input::KeyState::Clicked ||
                       first == Korvane::Input::KeyState::Pressed ||
                       first == Korvane::Input::KeyState::ChangedDown;
        bool onField =
            input.CursorInside(GetDesktopRect()) && (!input.taken || input.taken == this);
        if (pressed && !onField)
            EndEditing();
    }
    ActiveLabel::AcceptStep(input);
}

void LabelField::LineOrigin(float& x, std::int32_t& top)
{
    const Drawing::Sides& margin = GetTextMargin();
    const Functionality::TextLayoutResult& laid = GetTextLayout();
    if (!laid.runs.empty())
    {
        // The first run's position gives the line start, and its baseline minus the ascent gives
        // the line's top.
        x = float(margin.left) + laid.runs.front().x;
        top = margin.top + std::int32_t(std::lround(laid.runs.front().baseline)) - GetAscent();
        // A text wider than the field starts at its left margin (and scrolls).
        if (laid.cut || laid.runs.size() > 1)
            x = float(margin.left);
        return;
    }
    // No text: where a line of it would start.
    Drawing::Rect place = GetPlace();
    // Empty text starts where the alignment puts it: width 100 with margins 4 and 4 gives an inner
    // width of 92, so centred text starts at x 50 and end-aligned text at 96.
    std::int32_t inner = std::max(place.width - margin.left - margin.right, 0);
    switch (GetHorizontalAlign())
    {
    case Functionality::TextAlign::Center:
        x = float(margin.left + inner / 2);
        break;
    case Functionality::TextAlign::End:
        x = float(margin.left + inner);
        break;
    default:
        x = float(margin.left);
        break;
    }
    top = margin.top;
}

std::u16string LabelField::EditedLine()
{
    // The shown text is measured where it matches the text unit for unit (capitals);
    // translated or marked-up text is measured as typed.
    std::u16string shown = GetShownText();
    std::u16string line = shown.size() == GetText().size() ? shown : GetText();
    // Control units become spaces, so the line keeps its length and every index still maps to one
    // unit.
    for (char16_t& unit : line)
        if (unit < 32)
            unit = u' ';
    return line;
}

float LabelField::TextX(std::size_t index)
{
    float x = 0;
    std::int32_t top = 0;
    LineOrigin(x, top);
    std::u16string line = EditedLine();
    index = std::min(index, line.size());
    return x + MeasureText(std::u16string_view(line).substr(0, index));
}

std::int32_t LabelField::CaretX(std::size_t index)
{
    return std::int32_t(std::lround(TextX(index))) - scroll;
}

void LabelField::KeepCaretVisible()
{
    std::int32_t before = scroll;
    if (!editing)
        scroll = 0;
    else
    {
        const Drawing::Sides& margin = GetTextMargin();
        std::int32_t left = margin.left;
        std::int32_t right = std::max(GetPlace().width - margin.right - 1, left);
        std::int32_t at = std::int32_t(std::lround(TextX(caret)));
        std::int32_t end = std::int32_t(std::lround(TextX(GetText().size())));
        // Example with width 100 and margins 4 and 4 (right is 95): a caret at 150 with scroll 0
        // gives scroll 55; if deleting leaves the text ending at 120, the clamp to end minus right
        // lowers scroll to 25.
        if (at - scroll > right)
            scroll = at - right;
        if (at - scroll < left)
            scroll = at - left;
        // No empty room after the text while scrolled, and never scrolled right.
        scroll = std::max(std::min(scroll, end - right), 0);
    }
    if (scroll != before)
        Invalidate();
}

std::size_t LabelField::CaretIndexAt(std::int32_t x)
{
    const std::u16string& text = GetText();
    std::size_t best = 0;
    // Scans every caret place from left to right, stepping with After so that no place falls
    // inside a surrogate pair; a tie keeps the earlier place.
    std::int32_t bestDistance = std::abs(CaretX(0) - x);
    for (std::size_t index = 0; index < text.size();)
    {
        index = After(text, index);
        std::int32_t distance = std::abs(CaretX(index) - x);
        if (distance < bestDistance)
        {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

void LabelField::DrawContent(Drawing::DrawContext& context)
{
    if (!editing)
    {
        ActiveLabel::DrawContent(context);
        return;
    }
    KeepCaretInside();
    KeepCaretVisible();
    float originX = 0;
    std::int32_t top = 0;
    LineOrigin(originX, top);
    std::int32_t height = GetLineHeight();
    Drawing::Rect place = GetPlace();
    const Drawing::Sides& margin = GetTextMargin();
    Drawing::Rect area = GetDesktopRect();
    // Scrolled text stays between the side margins; unscrolled it draws as a label does.
    Drawing::Rect clip = area;
    if (scroll > 0)
    {
        clip.x += margin.left;
        clip.width -= margin.left + margin.right;
    }
    if (HasSelection())
    {
        // The selection edges come from CaretX, so they already include the scroll and line up
        // with the drawn text.
        std::int32_t left = CaretX(GetSelectionStart());
        std::int32_t right = CaretX(GetSelectionEnd());
        if (context.PushClip(clip))
        {
            context.SetColour(selectionColour);
            context.Fill({left, top, right - left, height});
            context.PopClip();
        }
    }
    DrawLine(context, EditedLine(), originX - float(scroll), float(top + GetAscent()), clip);
    Drawing::Colour colour = caretColourSet ? caretColour : GetTextColour();
    context.SetColour(colour);
    // The caret stays inside the field even after the last character of a full line.
    std::int32_t x = std::clamp(CaretX(caret), 0, std::max(place.width - 1, 0));
    context.Fill({x, top, 1, height});
}

} // namespace Skein::Surfaces
