/*
 * Routes the image surface's setup through two handlers: FuncGraphical's property and option
 * handling gets the first try, and Surface sees only what it declines.
 */
#include "gui/surfaces/widgets/Graphical.h"

namespace Skein::Surfaces
{

Graphical::Graphical(Surface* parent, std::u16string_view name, std::u16string_view className)
    : Surface(parent, name, className), FuncGraphical(static_cast<Surface&>(*this))
{
}

bool Graphical::SetProperty(std::u16string_view propertyName, std::u16string_view value,
                            const Korvane::Collections::KeyValues* transition)
{
    return SetGraphicalProperty(propertyName, value, transition) ||
           Surface::SetProperty(propertyName, value, transition);
}

bool Graphical::SetInheritedProperty(std::u16string_view propertyName, std::u16string_view value,
                                     const Korvane::Collections::KeyValues* transition)
{
    // Inherited values reach only the image handling; nothing here passes them on to Surface.
    return SetGraphicalProperty(propertyName, value, transition);
}

void Graphical::LoadOption(const Korvane::IO::XmlNode& option)
{
    if (!LoadGraphicalOption(option))
        Surface::LoadOption(option);
}

} // namespace Skein::Surfaces
