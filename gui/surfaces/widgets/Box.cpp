/*
 * Builds a box from a header (title label and collapse button) and a content surface, and keeps
 * the layout the user gave apart from the one applied. ApplyLayout turns openLayout into the shown
 * layout by adding the header height, or by shrinking to the header when collapsed. Arrange places
 * the children inside the current place. SetProperty, SetLayout, Collapse and Open each re-run
 * ApplyLayout and then Arrange in that order, so the place Arrange reads already reflects the
 * change. The button's "OnPressed" reaches OnGuiEvent through a desktop callback and toggles the
 * collapsed state.
 */
#include "gui/surfaces/widgets/Box.h"

#include "core/collections/KeyValues.h"
#include "core/strings/Numerals.h"
#include "gui/drawing/Colour.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/widgets/Label.h"
#include "io/XmlNode.h"

#include <algorithm>

namespace Skein::Surfaces
{

namespace
{

class BoxHeader : public Surface
{
public:
    using Surface::Surface;
    bool PassesRulesOn() const override { return true; }
};

} // namespace

Box::Box(Surface* parent, std::u16string_view name, std::u16string_view className)
    : Surface(parent, name, className), header(new BoxHeader(this, u"Header")),
      title(new Label(header, u"Title")),
      collapseButton(new Active(header, u"Minimize", u"Button MinimizeButton")),
      content(new Surface(this, u"Content")), openLayout(GetLayout())
{
    title->SetText(u"Nameless box");
    AddAdjective(u"Maximized");
    if (Desktop* desktop = GetDesktop())
        desktop->AddCallback(this, collapseButton, u"OnPressed", this);
    // Places header, title, button and content once at construction, before any resize has
    // happened.
    Arrange();
}

Box::~Box()
{
    if (Desktop* desktop = GetDesktop())
        desktop->RemoveCallback(this, nullptr, u"");
}

void Box::SetLayout(const LayoutSpecification& specification)
{
    openLayout = specification;
    ApplyLayout();
}

void Box::ApplyLayout()
{
    // Example with header-height 10: an open pixel height of 100 is applied as 110, and a
    // collapsed box as 10. Heights that are not in pixels are applied unchanged when open.
    LayoutSpecification shown = openLayout;
    if (collapsed)
        shown.height = LayoutEntry::Pixel(headerHeight);
    else if (shown.height.kind == LayoutKind::Pixels)
        shown.height.pixels += headerHeight;
    Surface::SetLayout(shown);
}

bool Box::SetProperty(std::u16string_view propertyName, std::u16string_view value,
                      const Korvane::Collections::KeyValues* transition)
{
    // Negative numerals clamp to 0, so "-5" gives 0.
    auto integer = [&]
    { return std::int32_t(std::max<std::int64_t>(0, Korvane::Strings::ParseNumeral(value))); };
    if (propertyName == u"position" || propertyName == u"dimensions" || propertyName == u"area")
    {
        // The alignment tokens apply to the open, content-only layout.
        Surface::SetLayout(openLayout);
        Surface::SetProperty(propertyName, value, transition);
        openLayout = GetLayout();
        ApplyLayout();
        return true;
    }
    if (propertyName == u"header-height")
    {
        // Changing the header height changes the applied height, so the layout is re-applied
        // before Arrange.
        headerHeight = integer();
        ApplyLayout();
    }
    else if (propertyName == u"collapse-button-size")
        collapseButtonSize = integer();
    else if (propertyName == u"collapse-button-margin")
        collapseButtonMargin = Drawing::ParseShorthand(value);
    else if (propertyName == u"content-margin")
        contentMargin = Drawing::ParseShorthand(value);
    else if (propertyName == u"content-spacing")
        contentSpacing = Drawing::ParseShorthand(value);
    else
        return Surface::SetProperty(propertyName, value, transition);
    Arrange();
    return true;
}

void Box::LoadOption(const Korvane::IO::XmlNode& option)
{
    if (option.GetName() != u"Box")
    {
        Surface::LoadOption(option);
        return;
    }
    if (const auto* value = option.GetAttributeView(u"Collapsable"))
        SetCollapsable(*value == u"true");
    if (const auto* value = option.GetAttributeView(u"Title"))
        SetTitle(*value);
}

void Box::SetCollapsable(bool value)
{
    collapsable = value;
    Arrange();
}

void Box::SetTitle(std::u16string_view text)
{
    title->SetText(text);
}

void Box::Collapse()
{
    if (collapsed)
        return;
    collapsed = true;
    RemoveAdjective(u"Maximized");
    AddAdjective(u"Minimized");
    ApplyLayout();
    Arrange();
}

void Box::Open()
{
    if (!collapsed)
        return;
    collapsed = false;
    RemoveAdjective(u"Minimized");
    AddAdjective(u"Maximized");
    ApplyLayout();
    Arrange();
}

void Box::Arrange()
{
    Drawing::Rect place = GetPlace();
    std::int32_t width = std::max(place.width, 0), height = std::max(place.height, 0);
    header->SetPixelPlace(0, 0, width, headerHeight);
    std::int32_t titleEnd = width;
    if (collapsable)
    {
        // Example: width 100, header 10, margins 2 and no size give size 10-2-2 = 6. The button
        // then sits at x 100-2-6 = 92, y 2, 6x6, and the title ends at 92-2 = 90.
        std::int32_t size =
            collapseButtonSize > 0
                ? collapseButtonSize
                : std::max(headerHeight - collapseButtonMargin.top - collapseButtonMargin.bottom,
                           0);
        std::int32_t x = width - collapseButtonMargin.right - size;
        collapseButton->SetPixelPlace(x, collapseButtonMargin.top, size, size);
        collapseButton->Show();
        titleEnd = x - collapseButtonMargin.left;
    }
    else
        collapseButton->Hide();
    // The title starts 2 pixels in, so its width is titleEnd - 2, clamped at 0 for narrow boxes.
    title->SetPixelPlace(2, 0, std::max(titleEnd - 2, 0), headerHeight);
    content->SetPixelPlace(
        contentMargin.left, headerHeight + contentMargin.top,
        std::max(width - contentMargin.left - contentMargin.right, 0),
        std::max(height - headerHeight - contentMargin.top - contentMargin.bottom, 0));
    // A collapsed box keeps placing its content, only hidden, so opening it needs no re-layout of
    // the content.
    if (collapsed)
        content->Hide();
    else
        content->Show();
}

void Box::OnGuiEvent(Surface* sender, std::u16string_view type,
                     Korvane::Collections::KeyValues* values)
{
    // Only a press with button 0 toggles. A press carrying no values counts as button 0.
    if (sender != collapseButton || type != u"OnPressed" ||
        (values && values->GetInt("Button", 0) != 0))
        return;
    if (collapsed)
        Open();
    else
        Collapse();
}

} // namespace Skein::Surfaces
