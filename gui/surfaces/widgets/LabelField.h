#pragma once
// Editable text (layout type "LabelField"). A click on an enabled field begins editing
// (before "OnPressed" is fired): the text is cleared when the erase flag is set, the field
// gets "Editing" and joins the desktop's focus list. Typed characters arrive through
// TypeText:
//
//   backspace (8)           removes the last character (a surrogate pair whole)
//   return (13, 10), tab    end the input, then end editing
//   other control characters, Delete (127)
//                           end the input (the characters after them are dropped)
//   anything else           is appended
//
// When the input changed the text, the text is set and "OnChange" is fired; ending
// editing removes "Editing", leaves the focus list and fires "OnChoose". A press of the
// first button outside the field (on another surface or outside the desktop) ends
// editing too.
//
// Option element "LabelField": "Erase" "Always" (the text is cleared each time editing
// begins) or "Next" (the next time only); "PreventEdit" "True" disables the field.

#include "gui/surfaces/widgets/ActiveLabel.h"

namespace Skein::Surfaces
{

class LabelField : public ActiveLabel
{
public:
    explicit LabelField(Surface* parent, std::u16string_view name = {},
                        std::u16string_view className = {});
    ~LabelField() override;

    std::u16string_view TypeName() const override { return u"LabelField"; }
    void LoadOption(const Korvane::IO::XmlNode& option) override;
    void TypeText(std::u16string_view typed) override;
    void AcceptStep(InputState& input) override;

    void BeginEditing();
    void EndEditing();
    bool IsEditing() const { return editing; }
    void SetEraseAlways(bool always) { eraseAlways = eraseNext = always; }
    void SetEraseNext() { eraseNext = true; }
    // An edit-prevented field is disabled (and shows "Disabled").
    void SetPreventEdit(bool prevent) { SetDisabled(prevent); }

protected:
    void Pressed(const InputState& input, std::int32_t button) override;

private:
    bool editing = false;
    bool eraseAlways = false;
    bool eraseNext = false;
};

} // namespace Skein::Surfaces
