#include "gui/surfaces/widgets/Label.h"

namespace Skein::Surfaces
{

Label::Label(Surface* parent, std::u16string_view name, std::u16string_view className)
    : Surface(parent, name, className), FuncLabel(static_cast<Surface&>(*this))
{
}

bool Label::SetProperty(std::u16string_view propertyName, std::u16string_view value,
                        const Korvane::Collections::KeyValues* transition)
{
    return SetLabelProperty(propertyName, value, transition) ||
           Surface::SetProperty(propertyName, value, transition);
}

bool Label::SetInheritedProperty(std::u16string_view propertyName, std::u16string_view value,
                                 const Korvane::Collections::KeyValues* transition)
{
    return SetLabelProperty(propertyName, value, transition);
}

void Label::LoadOption(const Korvane::IO::XmlNode& option)
{
    if (!LoadLabelOption(option))
        Surface::LoadOption(option);
}

void Label::DrawContent(Drawing::DrawContext& context)
{
    DrawLabel(context);
}

void Label::Resized()
{
    TextBoxChanged();
}

} // namespace Skein::Surfaces
