/*
 * Implements a list of elements that can nest into a tree. Each Element record is owned by its
 * parent's children vector or by the top-level elements vector, and holds an Active surface that
 * has a collapse button and a content holder as children. Elements come from code through
 * AddTextElement or from the "Elements" option through LoadElements. Arrange walks the whole tree
 * depth-first after each structural or property change, placing surfaces and refreshing their
 * adjectives. Presses reach OnGuiEvent through desktop callbacks and toggle selection or
 * expansion; Select and Deselect report the results through OnSelect and OnDeselect.
 */
#include "gui/surfaces/widgets/List.h"

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "gui/drawing/Colour.h"
#include "gui/layouts/LayoutLoader.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/widgets/Label.h"
#include "io/XmlNode.h"

#include <algorithm>
#include <functional>

namespace Skein::Surfaces
{

namespace
{

// Content height used when an element's holder has no child with a pixel height, which is the case
// for a label with automatic height.
constexpr std::int32_t TextElementHeight = 16;

} // namespace

List::List(Surface* parent, std::u16string_view name, std::u16string_view className)
    : Surface(parent, name, className)
{
}

List::~List()
{
    // Asks the desktop to drop the callbacks that MakeElement registered with this list as the
    // target.
    if (Desktop* desktop = GetDesktop())
        desktop->RemoveCallback(this, nullptr, u"");
}

bool List::SetProperty(std::u16string_view propertyName, std::u16string_view value,
                       const Korvane::Collections::KeyValues* transition)
{
    if (propertyName == u"element-alignment")
    {
        // Unknown alignment names leave the arrangement as it was; "columns" is taken as
        // horizontal.
        if (value == u"vertical")
            arrangement = Arrangement::Vertical;
        else if (value == u"horizontal" || value == u"columns")
            arrangement = Arrangement::Horizontal;
        else if (value == u"boxes")
            arrangement = Arrangement::Boxes;
        else if (value == u"tree")
            arrangement = Arrangement::Tree;
    }
    else if (propertyName == u"column-width")
        columnWidth =
            value == u"auto"
                ? 80
                : std::int32_t(std::max<std::int64_t>(1, Korvane::Strings::ParseNumeral(value)));
    else if (propertyName == u"minimize-button-size")
        buttonSize = std::int32_t(std::max<std::int64_t>(0, Korvane::Strings::ParseNumeral(value)));
    else if (propertyName == u"margin")
        margin = Drawing::ParseShorthand(value);
    else if (propertyName == u"element-margin")
        elementMargin = Drawing::ParseShorthand(value);
    else if (propertyName == u"element-padding")
        elementPadding = Drawing::ParseShorthand(value);
    else
        return Surface::SetProperty(propertyName, value, transition);
    // Only the properties handled here re-arrange at once; the rest go to Surface without a
    // re-arrange.
    Arrange();
    return true;
}

void List::LoadOption(const Korvane::IO::XmlNode& option)
{
    if (option.GetName() == u"List")
    {
        if (const auto* value = option.GetAttributeView(u"Alignment"))
            SetProperty(u"element-alignment", *value);
        // Selectable is on only for exactly "yes"; turning it off clears any selection.
        if (const auto* value = option.GetAttributeView(u"Selectable"))
            SetSelectable(*value == u"yes");
        return;
    }
    if (option.GetName() == u"Elements")
    {
        LoadElements(option);
        return;
    }
    Surface::LoadOption(option);
}

List::Element* List::MakeElement(std::u16string_view id, std::u16string_view style,
                                 Element* parentElement)
{
    // The style is appended to the class name, so "ListElement" with style "Wide" gives
    // "ListElement Wide".
    std::u16string className = u"ListElement";
    if (!style.empty())
        className += u" " + std::u16string(style);
    auto element = std::make_unique<Element>();
    element->surface = new Active(this, id, className);
    element->collapseButton = new Active(element->surface, u"", u"Button MinimizeButton");
    element->holder = new Surface(element->surface, u"", u"ListElementContainer");
    element->parentElement = parentElement;
    // Top-level elements have depth 0 and each nesting adds 1; depth drives the tree indent and
    // the Level adjective.
    element->depth = parentElement ? parentElement->depth + 1 : 0;
    element->surface->Restyle();
    // Press callbacks are registered only when the list already has a desktop at this point.
    if (Desktop* desktop = GetDesktop())
    {
        desktop->AddCallback(this, element->surface, u"OnPressed", this);
        desktop->AddCallback(this, element->collapseButton, u"OnPressed", this);
    }
    // The returned pointer stays valid after the move, because the record is heap-allocated and
    // only the unique_ptr changes hands.
    Element* made = element.get();
    (parentElement ? parentElement->children : elements).push_back(std::move(element));
    return made;
}

List::Element* List::AddTextElement(std::u16string_view id, std::u16string_view title,
                                    Element* parentElement, std::u16string_view style)
{
    Element* element = MakeElement(id, style, parentElement);
    // The text takes no mouse, so a click on it is a click on the element.
    element->holder->SetProperty(u"mouse-accept", u"ignore");
    auto* label = Surface::Create<Label>(element->holder, u"Label");
    label->SetProperty(u"text-clip", u"horizontal");
    label->SetText(title);
    LayoutSpecification filling;
    // Zero offsets on all sides and an automatic size make the label fill the holder.
    filling.left = filling.top = filling.right = filling.bottom = LayoutEntry::Pixel(0);
    filling.width = filling.height = LayoutEntry::Auto();
    label->SetLayout(filling);
    // Each added element re-arranges the whole list.
    Arrange();
    return element;
}

void List::LoadElements(const Korvane::IO::XmlNode& list, Element* parentElement)
{
    for (const Korvane::IO::XmlNode* node = list.GetFirstChild(); node; node = node->GetNext())
    {
        // Text nodes between elements are skipped.
        if (node->GetTextView())
            continue;
        const auto* style = node->GetAttributeView(u"Style");
        std::u16string_view styleView = style ? style->View() : std::u16string_view();
        Element* element = nullptr;
        if (node->GetName() == u"TextElement")
        {
            const auto* id = node->GetAttributeView(u"ID");
            const auto* title = node->GetAttributeView(u"Title");
            // A missing ID or Title falls back to "No Id" or "Titleless".
            element =
                AddTextElement(id ? id->View() : u"No Id", title ? title->View() : u"Titleless",
                               parentElement, styleView);
        }
        else if (node->GetName() == u"Surface")
        {
            const auto* id = node->GetAttributeView(u"ID");
            element = MakeElement(id ? id->View() : u"No Id", styleView, parentElement);
            // A "Surface" element's content is loaded by the layout loader straight into the
            // holder.
            Layouts::LayoutLoader::Load(node, element->holder);
        }
        else
            throw new Korvane::Debug::Exception(u"Unknown element type in List: '" +
                                                std::u16string(node->GetName().View()) + u"'.");
        // Select="1" selects the element as it loads, subject to the same checks as any other
        // Select call.
        if (const auto* select = node->GetAttributeView(u"Select"))
            if (*select == u"1")
                Select(element);
        // A nested "Elements" node loads its children with this element as their parent, one depth
        // deeper.
        if (const Korvane::IO::XmlNode* children = node->Find(u"Elements"))
            LoadElements(*children, element);
    }
    Arrange();
}

List::Element* List::FindElement(std::u16string_view id) const
{
    // Searches depth-first with parents before their children; with duplicate names, the first one
    // met wins.
    std::function<Element*(const std::vector<std::unique_ptr<Element>>&)> search =
        [&](const std::vector<std::unique_ptr<Element>>& level) -> Element*
    {
        for (const auto& element : level)
        {
            if (element->surface->GetName() == id)
                return element.get();
            if (Element* found = search(element->children))
                return found;
        }
        return nullptr;
    };
    return search(elements);
}

List::Element* List::ElementOf(const Surface* surface) const
{
    std::function<Element*(const std::vector<std::unique_ptr<Element>>&)> search =
        [&](const std::vector<std::unique_ptr<Element>>& level) -> Element*
    {
        for (const auto& element : level)
        {
            // Matching the collapse button as well lets OnGuiEvent map either kind of sender back
            // to its element.
            if (element->surface == surface || element->collapseButton == surface)
                return element.get();
            if (Element* found = search(element->children))
                return found;
        }
        return nullptr;
    };
    return search(elements);
}

void List::SetSelectable(bool value)
{
    selectable = value;
    if (selectable)
        return;
    // Turning selection off clears every selected element in the tree without firing OnDeselect.
    std::function<void(std::vector<std::unique_ptr<Element>>&)> clear =
        [&](std::vector<std::unique_ptr<Element>>& level)
    {
        for (auto& element : level)
        {
            if (element->selected)
            {
                element->selected = false;
                element->surface->RemoveAdjective(u"Selected");
            }
            clear(element->children);
        }
    };
    clear(elements);
}

void List::Select(Element* element)
{
    // Nothing happens for a null or already selected element, or when the list or the element is
    // not selectable.
    if (!element || !selectable || !element->selectable || element->selected)
        return;
    if (!multipleSelection)
    {
        // In single selection, every other selected element anywhere in the tree is deselected
        // first, each with an OnDeselect carrying its name or "Nameless".
        std::function<void(std::vector<std::unique_ptr<Element>>&)> others =
            [&](std::vector<std::unique_ptr<Element>>& level)
        {
            for (auto& other : level)
            {
                if (other->selected)
                {
                    other->selected = false;
                    other->surface->RemoveAdjective(u"Selected");
                    std::u16string name = other->surface->GetName();
                    if (HasListener(u"OnDeselect"))
                        Fire(u"OnDeselect",
                             new Korvane::Collections::KeyValues(Korvane::Strings::ToUtf8(
                                 name.empty() ? std::u16string(u"Nameless") : name)));
                }
                others(other->children);
            }
        };
        others(elements);
    }
    element->selected = true;
    element->surface->AddAdjective(u"Selected");
    if (HasListener(u"OnSelect"))
    {
        // OnSelect hands over the element's surface under "Element".
        auto* values = new Korvane::Collections::KeyValues("Value");
        values->SetPtr("Element", element->surface);
        Fire(u"OnSelect", values);
    }
}

void List::Deselect(Element* element)
{
    if (!element || !element->selected)
        return;
    // keepSelection refuses to deselect the last selected element: when this one is the only one
    // selected, the count is 1 and it stays selected.
    if (keepSelection)
    {
        int count = 0;
        std::function<void(const std::vector<std::unique_ptr<Element>>&)> countSelected =
            [&](const std::vector<std::unique_ptr<Element>>& level)
        {
            for (const auto& other : level)
            {
                count += other->selected;
                countSelected(other->children);
            }
        };
        countSelected(elements);
        if (count <= 1)
            return;
    }
    element->selected = false;
    element->surface->RemoveAdjective(u"Selected");
    std::u16string name = element->surface->GetName();
    if (HasListener(u"OnDeselect"))
        Fire(u"OnDeselect", new Korvane::Collections::KeyValues(Korvane::Strings::ToUtf8(
                                name.empty() ? std::u16string(u"Nameless") : name)));
}

void List::ToggleExpanded(Element* element)
{
    if (!element)
        return;
    // Only the Tree arrangement hides collapsed children; in the others the flag changes nothing
    // visible except the adjectives.
    element->expanded = !element->expanded;
    Arrange();
}

void List::Refresh(Element& element)
{
    Surface& surface = *element.surface;
    // Level0 to Level15 are cleared before the adjective for the current depth is added.
    for (int level = 0; level < 16; ++level)
        surface.RemoveAdjective(u"Level" + Korvane::Strings::FormatIntWide(level));
    surface.AddAdjective(u"Level" + Korvane::Strings::FormatIntWide(element.depth));
    if (element.selected)
        surface.AddAdjective(u"Selected");
    else
        surface.RemoveAdjective(u"Selected");
    // Pairing each removal of the opposite adjective with an addition leaves exactly one of
    // Selectable/Unselectable and exactly one of Expanded/Collapsed.
    surface.RemoveAdjective(element.selectable ? u"Unselectable" : u"Selectable");
    surface.AddAdjective(element.selectable ? u"Selectable" : u"Unselectable");
    if (element.children.empty())
        surface.RemoveAdjective(u"Expandable");
    else
        surface.AddAdjective(u"Expandable");
    surface.RemoveAdjective(element.expanded ? u"Collapsed" : u"Expanded");
    surface.AddAdjective(element.expanded ? u"Expanded" : u"Collapsed");
}

void List::Arrange()
{
    Drawing::Rect place = GetPlace();
    std::int32_t innerWidth = std::max(place.width - margin.left - margin.right, 0);
    // x, y and rowHeight are shared by the whole recursive walk, so children are laid out in the
    // same flow right after their parent.
    std::int32_t x = margin.left, y = margin.top;
    std::int32_t rowHeight = 0;
    std::function<void(std::vector<std::unique_ptr<Element>>&, bool)> lay =
        [&](std::vector<std::unique_ptr<Element>>& level, bool visible)
    {
        for (auto& element : level)
        {
            Refresh(*element);
            // A hidden parent hides its whole subtree, while every adjective is still refreshed.
            if (!visible)
            {
                element->surface->Hide();
                lay(element->children, false);
                continue;
            }
            element->surface->Show();
            // The content's height: the tallest placed surface in the holder.
            std::int32_t contentHeight = 0;
            // Each child with a pixel height adds its top offset, taken as 0 when negative: a
            // child 20 high at y 4 gives a content height of 24.
            for (const Surface* child : element->holder->GetChildren())
                if (child->GetLayout().height.kind == LayoutKind::Pixels)
                    contentHeight = std::max(contentHeight, child->GetLayout().height.pixels +
                                                                std::max(child->GetPlace().y, 0));
            if (contentHeight == 0)
                contentHeight = TextElementHeight;
            std::int32_t height = contentHeight + elementPadding.top + elementPadding.bottom;
            bool tree = arrangement == Arrangement::Tree;
            // The tree indent is depth times the button size: depth 2 with 16-pixel buttons
            // indents 32.
            std::int32_t indent = tree ? element->depth * buttonSize : 0;
            std::int32_t width = 0;
            if (arrangement == Arrangement::Horizontal || arrangement == Arrangement::Boxes)
            {
                // Horizontal gives every element the column width and its natural height and
                // advances only x; Boxes also makes each element square.
                width = columnWidth;
                if (arrangement == Arrangement::Boxes)
                    height = columnWidth;
                // Boxes wrap when the next box would cross the inner right edge, never before the
                // first box of a row: with an inner width of 200, element margins of 5 and a
                // column width of 80, boxes start at 5 and 95, and the third wraps because 180 + 5
                // + 80 = 265.
                if (arrangement == Arrangement::Boxes && x > margin.left &&
                    x + elementMargin.left + width > margin.left + innerWidth)
                {
                    x = margin.left;
                    y += rowHeight;
                    rowHeight = 0;
                }
                element->surface->SetPixelPlace(x + elementMargin.left, y + elementMargin.top,
                                                width, height);
                x += elementMargin.left + width + elementMargin.right;
                rowHeight = std::max(rowHeight, elementMargin.top + height + elementMargin.bottom);
            }
            else
            {
                // Vertical and Tree elements take the inner width less the element margins and
                // indent, and stack downward.
                width = std::max(innerWidth - elementMargin.left - elementMargin.right - indent, 0);
                element->surface->SetPixelPlace(x + elementMargin.left + indent,
                                                y + elementMargin.top, width, height);
                y += elementMargin.top + height + elementMargin.bottom;
            }
            std::int32_t contentLeft = elementPadding.left;
            if (tree && !element->children.empty())
            {
                // The collapse button sits at the element surface's own top-left corner and pushes
                // the content right by its size.
                element->collapseButton->SetPixelPlace(0, 0, buttonSize, buttonSize);
                element->collapseButton->Show();
                contentLeft += buttonSize;
            }
            else
                element->collapseButton->Hide();
            element->holder->SetPixelPlace(contentLeft, elementPadding.top,
                                           std::max(width - contentLeft - elementPadding.right, 0),
                                           contentHeight);
            bool showChildren = arrangement == Arrangement::Tree ? element->expanded : true;
            lay(element->children, showChildren);
        }
    };
    lay(elements, true);
}

void List::OnGuiEvent(Surface* sender, std::u16string_view type,
                      Korvane::Collections::KeyValues* values)
{
    // Only presses of the first button count; an event without values is treated as a first-button
    // press.
    if (type != u"OnPressed" || (values && values->GetInt("Button", 0) != 0))
        return;
    Element* element = ElementOf(sender);
    if (!element)
        return;
    // A press on the collapse button toggles expansion; a press on the element toggles its
    // selection.
    if (sender == element->collapseButton)
    {
        ToggleExpanded(element);
        return;
    }
    if (element->selected)
        Deselect(element);
    else
        Select(element);
}

} // namespace Skein::Surfaces
