#pragma once
// The plain button (layout type "Active"): a surface with mouse interaction and nothing
// drawn of its own beyond its background and border.

#include "gui/surfaces/Surface.h"
#include "gui/surfaces/functionality/FuncActive.h"

namespace Skein::Surfaces
{

class Active : public Surface, public Functionality::FuncActive
{
public:
    explicit Active(Surface* parent, std::u16string_view name = {},
                    std::u16string_view className = {});

    std::u16string_view TypeName() const override { return u"Active"; }
    void AcceptStep(InputState& input) override;
};

} // namespace Skein::Surfaces
