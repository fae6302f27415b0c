/*
 * Drives a label field that can open a popup of its element names. The button's presses and the
 * popup's close and select events all arrive through desktop callbacks in OnGuiEvent. popup and
 * selection point at the open popup and its list; they are null when none is open, and OpenPopup
 * refuses to open a second one. A choice updates the text, fires the change events and closes the
 * popup, clearing both pointers first.
 */
#include "gui/surfaces/widgets/DropDownList.h"

#include "core/collections/KeyValues.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/widgets/List.h"
#include "gui/surfaces/widgets/Popup.h"
#include "gui/surfaces/widgets/ScrollBox.h"
#include "io/XmlNode.h"

#include <algorithm>

namespace Skein::Surfaces
{

DropDownList::DropDownList(Surface* parent, std::u16string_view name, std::u16string_view className)
    : LabelField(parent, name, className), button(new Active(this, u"Button", u"Button"))
{
    if (Desktop* desktop = GetDesktop())
        desktop->AddCallback(this, button, u"OnPressed", this);
    // Places the button once at construction.
    Resized();
}

DropDownList::~DropDownList()
{
    if (Desktop* desktop = GetDesktop())
        desktop->RemoveCallback(this, nullptr, u"");
    // An open popup is a sibling that may already be gone; it closes on the next press
    // outside it.
}

void DropDownList::LoadOption(const Korvane::IO::XmlNode& option)
{
    if (option.GetName() != u"DropDownList")
    {
        LabelField::LoadOption(option);
        return;
    }
    if (const auto* free = option.GetAttributeView(u"FreeEdit"))
        freeEdit = *free == u"true";
    // Children carrying text and children not named "Element" are skipped, as are elements without
    // a "name".
    if (const Korvane::IO::XmlNode* elements = option.Find(u"Elements"))
        for (const Korvane::IO::XmlNode* element = elements->GetFirstChild(); element;
             element = element->GetNext())
            if (!element->GetTextView() && element->GetName() == u"Element")
                if (const auto* elementName = element->GetAttributeView(u"name"))
                    AddElement(*elementName);
}

void DropDownList::Resized()
{
    LabelField::Resized();
    Drawing::Rect place = GetPlace();
    std::int32_t size = std::max(place.height, 0);
    // Example: a field 120x20 puts a 20x20 button at x 100. Sizes clamp at 0 for empty places.
    button->SetPixelPlace(std::max(place.width - size, 0), 0, size, size);
}

void DropDownList::Pressed(const InputState& input, std::int32_t mouseButton)
{
    // A free-edit list behaves as a plain label field on press and never opens the popup from the
    // field itself.
    if (freeEdit)
    {
        LabelField::Pressed(input, mouseButton);
        return;
    }
    if (!IsDisabled() && mouseButton == 0)
        OpenPopup();
    // Runs after the popup opens, for every mouse button.
    FuncActive::Pressed(input, mouseButton);
}

void DropDownList::OpenPopup()
{
    Surface* holder = GetParent();
    if (popup || !holder || !GetDesktop())
        return;
    Drawing::Rect place = GetPlace();
    // Example: 0 names give 1 row (16 pixels), 3 give 48 and 20 give 8 rows (128 pixels). The list
    // inside still gets a row per name, and the scroll box scrolls the rest.
    std::int32_t rows = std::clamp(std::int32_t(names.size()), 1, VisibleRows);
    // Created in the parent as a sibling of the field, which is why the destructor cannot reach
    // it.
    popup = Surface::Create<Popup>(holder, u"", u"DropDownPopup");
    popup->SetDestroyOnClose(true);
    popup->SetPixelPlace(0, 0, std::max(place.width, 1), rows * RowHeight);
    auto* scroll = Surface::Create<ScrollBox>(popup);
    LayoutSpecification filling;
    filling.left = filling.top = filling.right = filling.bottom = LayoutEntry::Pixel(0);
    filling.width = filling.height = LayoutEntry::Auto();
    scroll->SetLayout(filling);
    scroll->SetBarModes(ScrollBox::BarMode::Hide, ScrollBox::BarMode::Show);
    selection = Surface::Create<List>(scroll->GetChildHolder(), u"", u"SelectionList");
    // The list width comes from the scroll box's content area after its bar modes are set.
    Drawing::Rect area = scroll->GetContentArea()->GetPlace();
    selection->SetPixelPlace(0, 0, std::max(area.width, 1), std::int32_t(names.size()) * RowHeight);
    selection->SetSelectable(true);
    for (const std::u16string& elementName : names)
        selection->AddTextElement(elementName, elementName);
    scroll->Arrange();
    popup->OpenBelow(*this);
    // Registered only after the list and popup exist, because the callbacks name them as senders.
    GetDesktop()->AddCallback(this, selection, u"OnSelect", this);
    GetDesktop()->AddCallback(this, popup, u"OnClose", this);
}

void DropDownList::OnGuiEvent(Surface* sender, std::u16string_view type,
                              Korvane::Collections::KeyValues* values)
{
    if (sender == button && type == u"OnPressed")
    {
        // A press with no values counts as button 0.
        if (!(values && values->GetInt("Button", 0) != 0) && !IsDisabled())
            OpenPopup();
        return;
    }
    if (sender == popup && type == u"OnClose")
    {
        // A popup closed some other way only forgets its pointers; the text and events stay
        // untouched.
        popup = nullptr;
        selection = nullptr;
        return;
    }
    // The popup check ignores select events that arrive after the popup was dropped.
    if (sender == selection && type == u"OnSelect" && values && popup)
    {
        auto* chosen = static_cast<Surface*>(values->GetPtr("Element"));
        if (!chosen)
            return;
        SetText(chosen->GetName());
        auto* element = new Korvane::Collections::KeyValues("Element");
        element->SetPtr("Element", chosen);
        Fire(u"OnChange", element);
        Fire(u"OnChange", nullptr);
        Fire(u"OnChoose", nullptr);
        // The pointers are cleared before Close, so the "OnClose" that Close may raise no longer
        // matches popup and is ignored.
        Popup* closing = popup;
        popup = nullptr;
        selection = nullptr;
        closing->Close();
    }
}

} // namespace Skein::Surfaces
