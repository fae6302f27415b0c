/*
 * Implements the text surface: FuncLabel gets the first try at properties and options before
 * Surface. FitToText turns the layout's width, height or both into pixel sizes measured from the
 * laid-out text plus the text margins.
 */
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
    if (SetLabelProperty(propertyName, value, transition))
        return true;
    bool handled = Surface::SetProperty(propertyName, value, transition);
    // The fit runs after Surface::SetProperty, even when Surface did not claim the property, so
    // the resize flags it reads are queried after the property has been applied.
    if (propertyName == u"resize-to-content")
        FitToText();
    return handled;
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
    FitToText();
}

void Label::FitToText()
{
    bool horizontal = GetResizeHorizontal(), vertical = GetResizeVertical();
    // fitting blocks re-entry while a fit is under way, since Resized and TextChanged both call
    // back into FitToText; nothing is fitted before the label has a desktop.
    if (fitting || (!horizontal && !vertical) || !GetDesktop())
        return;
    fitting = true;
    Drawing::Rect place = GetPlace();
    Functionality::TextLayoutResult fit =
        LayOutFor(horizontal ? 0 : place.width, vertical ? 0 : place.height);
    const Drawing::Sides& margin = GetTextMargin();
    LayoutSpecification fitted = GetLayout();
    if (horizontal)
        fitted.width = LayoutEntry::Pixel(fit.width + margin.left + margin.right);
    if (vertical)
        fitted.height = LayoutEntry::Pixel(std::int32_t(fit.lines.size()) * GetLineHeight() +
                                           margin.top + margin.bottom);
    if (!(fitted == GetLayout()))
        SetLayout(fitted);
    fitting = false;
}

} // namespace Skein::Surfaces
