#pragma once
// A button with text (layout type "ActiveLabel"): a Label with FuncActive's mouse events.

#include "gui/surfaces/functionality/FuncActive.h"
#include "gui/surfaces/widgets/Label.h"

namespace Skein::Surfaces
{

class ActiveLabel : public Label, public Functionality::FuncActive
{
public:
    explicit ActiveLabel(Surface* parent, std::u16string_view name = {},
                         std::u16string_view className = {})
        : Label(parent, name, className), FuncActive(static_cast<Surface&>(*this))
    {
    }

    std::u16string_view TypeName() const override { return u"ActiveLabel"; }
    void AcceptStep(InputState& input) override
    {
        ActiveStep(input);
        Surface::AcceptStep(input);
    }
};

} // namespace Skein::Surfaces
