/*
 * Keeps a three-state check box's state and its adjectives in step. A click switches an unchecked
 * box to checked and any other box to unchecked.
 */
#include "gui/surfaces/widgets/CheckBox.h"

namespace Skein::Surfaces
{

void CheckBox::SetChecked(bool checked)
{
    State wanted = checked ? State::Checked : State::Unchecked;
    RemoveAdjective(u"Confused");
    if (checked)
        AddAdjective(u"Set");
    else
        RemoveAdjective(u"Set");
    // The adjectives are refreshed even when the state is unchanged. Leaving the undecided state
    // also fires "OnChanged".
    if (state == wanted)
        return;
    state = wanted;
    if (HasListener(u"OnChanged"))
        Fire(u"OnChanged", nullptr);
}

void CheckBox::SetUndecided()
{
    state = State::Undecided;
    AddAdjective(u"Confused");
    RemoveAdjective(u"Set");
}

void CheckBox::Pressed(const InputState&, std::int32_t)
{
    SetChecked(state == State::Unchecked);
}

} // namespace Skein::Surfaces
