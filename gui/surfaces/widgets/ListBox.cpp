/*
 * Keeps a flat list of clickable text elements and lays them out in one row or one column.
 * LoadOption or AddTextElement builds each element as an Active surface with a container and a
 * label, stores it in `elements` and registers this box with the desktop for the element's
 * "OnPressed". A press reaches OnGuiEvent, which maps the sender back to its element and calls
 * Select; Select moves the "Selected" adjective and fires "OnSelect". Arrange places every element
 * and its container from the margins, and runs again after each property change, each added
 * element and each resize.
 */
#include "gui/surfaces/widgets/ListBox.h"

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "gui/drawing/Colour.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/widgets/Label.h"
#include "io/XmlNode.h"

#include <algorithm>

namespace Skein::Surfaces
{

ListBox::ListBox(Surface* parent, std::u16string_view name, std::u16string_view className)
    : Surface(parent, name, className)
{
}

ListBox::~ListBox()
{
    // Drops every callback registered for this box, which covers the "OnPressed" callbacks added
    // per element.
    if (Desktop* desktop = GetDesktop())
        desktop->RemoveCallback(this, nullptr, u"");
}

bool ListBox::SetProperty(std::u16string_view propertyName, std::u16string_view value,
                          const Korvane::Collections::KeyValues* transition)
{
    // Every recognised property falls through to Arrange below, so a change takes effect at once;
    // unknown names go to the base class.
    if (propertyName == u"element-alignment")
        horizontal = value == u"horizontal";
    else if (propertyName == u"column-width")
        columnWidth =
            std::int32_t(std::max<std::int64_t>(1, Korvane::Strings::ParseNumeral(value)));
    else if (propertyName == u"margin")
        margin = Drawing::ParseShorthand(value);
    else if (propertyName == u"element-margin")
        elementMargin = Drawing::ParseShorthand(value);
    else if (propertyName == u"element-padding")
        elementPadding = Drawing::ParseShorthand(value);
    else
        return Surface::SetProperty(propertyName, value, transition);
    Arrange();
    return true;
}

void ListBox::LoadOption(const Korvane::IO::XmlNode& option)
{
    if (option.GetName() == u"ListBox")
    {
        if (const auto* value = option.GetAttributeView(u"Alignment"))
            SetProperty(u"element-alignment", *value);
        return;
    }
    if (option.GetName() != u"Elements")
    {
        Surface::LoadOption(option);
        return;
    }
    for (const Korvane::IO::XmlNode* node = option.GetFirstChild(); node; node = node->GetNext())
    {
        // Text nodes between elements, such as whitespace, are skipped.
        if (node->GetTextView())
            continue;
        if (node->GetName() != u"TextElement")
            throw new Korvane::Debug::Exception(u"Unknown element type in ListBox: '" +
                                                std::u16string(node->GetName().View()) + u"'.");
        const auto* id = node->GetAttributeView(u"ID");
        const auto* title = node->GetAttributeView(u"Title");
        // Missing attributes get fixed fallbacks, so several id-less elements share the name "No
        // Id"; ids are not checked for duplicates.
        AddTextElement(id ? id->View() : u"No Id", title ? title->View() : u"Titleless");
    }
}

Active* ListBox::AddTextElement(std::u16string_view id, std::u16string_view title)
{
    auto* element = new Active(this, id, u"ListBoxElement");
    auto* holder = new Surface(element, u"", u"ListBoxElementContainer");
    // The container ignores the mouse, so a press on the title lands on the element itself and
    // selects it.
    holder->SetProperty(u"mouse-accept", u"ignore");
    auto* label = new Label(holder, u"Label");
    label->SetProperty(u"text-clip", u"horizontal");
    label->SetText(title);
    LayoutSpecification filling;
    // Zero-pixel edges with automatic size make the label fill the container.
    filling.left = filling.top = filling.right = filling.bottom = LayoutEntry::Pixel(0);
    filling.width = filling.height = LayoutEntry::Auto();
    label->SetLayout(filling);
    // Restyled only after the container and label exist, so style rules for the children apply to
    // them.
    element->Restyle();
    elements.push_back(element);
    // Without a desktop no press callback is registered, and the element cannot be selected by
    // clicking.
    if (Desktop* desktop = GetDesktop())
        desktop->AddCallback(this, element, u"OnPressed", this);
    Arrange();
    return element;
}

void ListBox::Arrange()
{
    Drawing::Rect place = GetPlace();
    std::int32_t innerWidth = std::max(place.width - margin.left - margin.right, 0);
    std::int32_t innerHeight = std::max(place.height - margin.top - margin.bottom, 0);
    // `at` is the running x position in a row or the running y position in a column.
    std::int32_t at = horizontal ? margin.left : margin.top;
    for (Active* element : elements)
    {
        std::int32_t width, height;
        if (horizontal)
        {
            width = columnWidth;
            height = std::max(innerHeight - elementMargin.top - elementMargin.bottom, 0);
            element->SetPixelPlace(at + elementMargin.left, margin.top + elementMargin.top, width,
                                   height);
            at += elementMargin.left + width + elementMargin.right;
        }
        else
        {
            width = std::max(innerWidth - elementMargin.left - elementMargin.right, 0);
            height = RowHeight;
            element->SetPixelPlace(margin.left + elementMargin.left, at + elementMargin.top, width,
                                   height);
            // Example: margin top 4 and element margin 2 above and below put the first element at
            // y 6 and the next at y 26 (4 + 2 + 16 + 2 + 2).
            at += elementMargin.top + height + elementMargin.bottom;
        }
        // The first child is the container made in AddTextElement; every element in `elements` has
        // one.
        Surface* holder = element->GetChildren().front();
        holder->SetPixelPlace(elementPadding.left, elementPadding.top,
                              std::max(width - elementPadding.left - elementPadding.right, 0),
                              std::max(height - elementPadding.top - elementPadding.bottom, 0));
    }
}

void ListBox::Select(Active* element)
{
    // A null element or the one already selected changes nothing and fires nothing.
    if (!element || element == selected)
        return;
    if (selected)
        selected->RemoveAdjective(u"Selected");
    selected = element;
    selected->AddAdjective(u"Selected");
    // The values are built only when someone listens for "OnSelect".
    if (HasListener(u"OnSelect"))
    {
        auto* values = new Korvane::Collections::KeyValues("Data");
        values->SetWString("Name", element->GetName());
        Fire(u"OnSelect", values);
    }
}

void ListBox::OnGuiEvent(Surface* sender, std::u16string_view type,
                         Korvane::Collections::KeyValues* values)
{
    // Only presses of the first button are handled; a press with no values counts as the first
    // button.
    if (type != u"OnPressed" || (values && values->GetInt("Button", 0) != 0))
        return;
    // The sender must be one of this box's elements; presses from anything else are ignored.
    auto found = std::find(elements.begin(), elements.end(), sender);
    if (found != elements.end())
        Select(*found);
}

} // namespace Skein::Surfaces
