/*
 * Each input step runs the button's own mouse handling first, and only then the base surface's
 * step handling.
 */
#include "gui/surfaces/Active.h"

namespace Skein::Surfaces
{

Active::Active(Surface* parent, std::u16string_view name, std::u16string_view className)
    : Surface(parent, name, className), FuncActive(static_cast<Surface&>(*this))
{
}

void Active::AcceptStep(InputState& input)
{
    ActiveStep(input);
    Surface::AcceptStep(input);
}

} // namespace Skein::Surfaces
