#pragma once
// Editable text (layout type "LabelField"). A click on an enabled field begins editing
// (before "OnPressed" is fired): the text is cleared when the erase flag is set, the field
// gets "Editing" and joins the desktop's focus list. Typed characters arrive through
// TypeText and editing keys through TypeKey, in the order they were typed.
//
// The caret and the selection. While editing, the field keeps a caret (a place between
// two characters) and an anchor; the characters between them are selected. The caret is
// drawn as a line one pixel wide, the height of a line, in "caret-colour" (the text's
// colour by default); the selection is filled behind the text with "selection-colour"
// (80x3070c0 by default). The caret does not blink, so the field looks the same from
// frame to frame. While editing, the field shows its text as one line: when the text is
// wider than the field it scrolls sideways so that the caret stays inside the text
// margins (and back to its start when editing ends).
//
//   characters              replace the selection (when there is one) and are inserted
//                           at the caret
//   backspace (8)           removes the selection, or the character before the caret (a
//                           surrogate pair whole)
//   Delete (127)            removes the selection, or the character after the caret
//   return (13, 10), tab    end the input, then end editing
//   other control characters
//                           end the input (the characters after them are dropped)
//   Left, Right             move the caret by one character; without Shift a selection
//                           collapses to its left or right end instead
//   Home, End (Up, Down)    move the caret to the start or the end
//   Shift with those keys   moves the caret and keeps the anchor: the selection grows
//   Control+A               selects everything (the control character it types is
//                           dropped, so the input goes on)
//   mouse                   a press places the caret (and the anchor) under the cursor,
//                           dragging with the first button moves the caret: the text
//                           between the press and the cursor is selected
//
// Editing begins with the caret at the end of the text (at the place clicked when a
// click began it: a press and drag that begins editing selects as it does while editing).
// When the input changed the text, the text is set and "OnChange" is fired; ending
// editing removes "Editing", leaves the focus list and fires "OnChoose". A press of the
// first button outside the field (on another surface or outside the desktop) ends
// editing too. Setting the text from outside puts the caret at its end.
//
// Option element "LabelField": "Erase" "Always" (the text is cleared each time editing
// begins) or "Next" (the next time only: the login menu sets it on its name field, so the
// first edit replaces the suggestion); "PreventEdit" "True" disables the field.

#include "gui/drawing/Colour.h"
#include "gui/surfaces/widgets/ActiveLabel.h"

#include <algorithm>

namespace Skein::Surfaces
{

class LabelField : public ActiveLabel
{
public:
    explicit LabelField(Surface* parent, std::u16string_view name = {},
                        std::u16string_view className = {});
    ~LabelField() override;

    std::u16string_view TypeName() const override { return u"LabelField"; }
    bool SetProperty(std::u16string_view propertyName, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition = nullptr) override;
    bool SetInheritedProperty(std::u16string_view propertyName, std::u16string_view value,
                              const Korvane::Collections::KeyValues* transition) override;
    void LoadOption(const Korvane::IO::XmlNode& option) override;
    void TypeText(std::u16string_view typed) override;
    void TypeKey(const KeyStroke& key) override;
    void AcceptStep(InputState& input) override;
    void DrawContent(Drawing::DrawContext& context) override;
    void SetText(std::u16string_view text) override;

    void BeginEditing();
    void EndEditing();
    bool IsEditing() const { return editing; }
    void SetEraseAlways(bool always) { eraseAlways = eraseNext = always; }
    void SetEraseNext() { eraseNext = true; }
    // An edit-prevented field is disabled (and shows "Disabled").
    void SetPreventEdit(bool prevent) { SetDisabled(prevent); }

    // The caret and the selection, as indexes into the text (UTF-16 units, never inside
    // a surrogate pair).
    std::size_t GetCaret() const { return caret; }
    std::size_t GetSelectionStart() const { return std::min(caret, anchor); }
    std::size_t GetSelectionEnd() const { return std::max(caret, anchor); }
    bool HasSelection() const { return caret != anchor; }
    std::u16string GetSelectedText() const;
    // Places the caret (and the anchor, unless `extend`); clamped to the text.
    void SetCaret(std::size_t index, bool extend = false);
    void SelectAll();
    // The caret place nearest to `x` pixels from the field's left edge.
    std::size_t CaretIndexAt(std::int32_t x);
    // The caret's pixel place from the field's left edge (as shown, scrolled).
    std::int32_t CaretX(std::size_t index);
    // How far the text is scrolled to the left while editing, in pixels.
    std::int32_t GetScroll() const { return scroll; }

protected:
    void Pressed(const InputState& input, std::int32_t button) override;
    void MouseEvent(std::u16string_view type, const InputState& input,
                    std::int32_t button) override;

private:
    // Where the field's first line starts (x) and its top (y), from the field's corner.
    void LineOrigin(float& x, std::int32_t& top);
    bool SetFieldProperty(std::u16string_view propertyName, std::u16string_view value);
    // Removes the selection from `edited`; false when there was none.
    bool EraseSelection(std::u16string& edited);
    void ApplyEdit(const std::u16string& edited);
    void KeepCaretInside();
    // The unscrolled place of a caret index, from the field's left edge.
    float TextX(std::size_t index);
    // The text as measured and drawn while editing: the shown text where it matches the
    // text unit for unit, else the text as typed; one line.
    std::u16string EditedLine();
    void KeepCaretVisible();

    bool editing = false;
    bool eraseAlways = false;
    bool eraseNext = false;
    std::size_t caret = 0;
    std::size_t anchor = 0;
    // The first button went down on the field and has not come up yet.
    bool selecting = false;
    std::size_t pressIndex = 0;
    bool applying = false;
    char16_t swallow = 0;
    std::int32_t scroll = 0;
    Drawing::Colour caretColour{0, 0};
    bool caretColourSet = false;
    Drawing::Colour selectionColour{0xFF3070C0u, 0x80};
};

} // namespace Skein::Surfaces
