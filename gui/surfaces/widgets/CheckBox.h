#pragma once
// A check box (layout type "CheckBox"): an image button with three states. Checked adds
// the adjective "Set", undecided "Confused", unchecked neither, so a style sheet gives
// each state its image. A click toggles instead of firing "OnPressed": a checked or
// undecided box becomes unchecked, an unchecked one checked. A change between checked
// and unchecked fires "OnChanged".

#include "gui/surfaces/widgets/Graphical.h"

namespace Skein::Surfaces
{

class CheckBox : public ActiveGraphical
{
public:
    enum class State : std::uint8_t
    {
        Unchecked,
        Checked,
        Undecided,
    };

    using ActiveGraphical::ActiveGraphical;

    std::u16string_view TypeName() const override { return u"CheckBox"; }
    void SetChecked(bool checked);
    void SetUndecided();
    State GetState() const { return state; }

protected:
    void Pressed(const InputState& input, std::int32_t button) override;

private:
    State state = State::Unchecked;
};

} // namespace Skein::Surfaces
