#include "gui/surfaces/widgets/LabelField.h"

#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/InputState.h"
#include "io/XmlNode.h"
#include "platform/input/KeyRecord.h"

namespace Skein::Surfaces
{

LabelField::LabelField(Surface* parent, std::u16string_view name, std::u16string_view className)
    : ActiveLabel(parent, name, className)
{
}

LabelField::~LabelField()
{
    if (editing && GetDesktop())
        GetDesktop()->RemoveFocus(this);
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

void LabelField::BeginEditing()
{
    if (IsDisabled())
        return;
    if (eraseNext)
    {
        SetText(u"");
        eraseNext = eraseAlways;
    }
    if (editing)
        return;
    editing = true;
    AddAdjective(u"Editing");
    if (GetDesktop())
        GetDesktop()->AddFocus(this);
}

void LabelField::EndEditing()
{
    if (!editing)
        return;
    editing = false;
    RemoveAdjective(u"Editing");
    if (GetDesktop())
        GetDesktop()->RemoveFocus(this);
    if (HasListener(u"OnChoose"))
        Fire(u"OnChoose", nullptr);
}

void LabelField::Pressed(const InputState& input, std::int32_t button)
{
    if (!IsDisabled())
        BeginEditing();
    ActiveLabel::Pressed(input, button);
}

void LabelField::TypeText(std::u16string_view typed)
{
    if (!editing)
        return;
    std::u16string edited = GetText();
    bool changed = false;
    bool finished = false;
    for (char16_t unit : typed)
    {
        if (unit == 8)
        {
            if (!edited.empty())
            {
                bool pair = edited.size() >= 2 && edited.back() >= 0xDC00 &&
                            edited.back() < 0xE000 && edited[edited.size() - 2] >= 0xD800 &&
                            edited[edited.size() - 2] < 0xDC00;
                edited.resize(edited.size() - (pair ? 2 : 1));
                changed = true;
            }
            continue;
        }
        if (unit == u'\r' || unit == u'\n' || unit == u'\t')
        {
            finished = true;
            break;
        }
        if (unit < 32 || unit == 127)
            break;
        edited.push_back(unit);
        changed = true;
    }
    if (changed)
    {
        SetText(edited);
        if (HasListener(u"OnChange"))
            Fire(u"OnChange", nullptr);
    }
    if (finished)
        EndEditing();
}

void LabelField::AcceptStep(InputState& input)
{
    if (editing)
    {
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

} // namespace Skein::Surfaces
