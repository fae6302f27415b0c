#pragma once
// A drop-down list (layout type "DropDownList"): a label field with an open button
// "Button" (class "Button") and elements to choose from (option "DropDownList": "FreeEdit"
// "true" lets the text be typed like a label field's; a child "Elements" with "Element"
// children carrying "name").
//
// A click on a list that is neither free to edit nor disabled, or on its button, opens a
// popup of class "DropDownPopup" (unless one is open) holding a scroll box whose vertical
// bar always shows, with a list of class "SelectionList" of the elements. Geometry
// (ours): the button is a square as high as the field at its right end; the popup is as
// wide as the field and 16 pixels high per element up to eight elements, placed below
// the field inside its parent. Choosing an element sets the text to its name, fires
// "OnChange" with values "Element" (the element's surface), then the field's own
// "OnChange" and "OnChoose", and closes the popup; a popup closed any other way is just
// forgotten.

#include "gui/surfaces/IEventCallback.h"
#include "gui/surfaces/widgets/LabelField.h"

#include <string>
#include <vector>

namespace Skein::Surfaces
{

class Active;
class List;
class Popup;

class DropDownList : public LabelField, public IEventCallback
{
public:
    static constexpr std::int32_t RowHeight = 16;
    static constexpr std::int32_t VisibleRows = 8;

    explicit DropDownList(Surface* parent, std::u16string_view name = {},
                          std::u16string_view className = {});
    ~DropDownList() override;

    std::u16string_view TypeName() const override { return u"DropDownList"; }
    void LoadOption(const Korvane::IO::XmlNode& option) override;
    void Resized() override;
    void OnGuiEvent(Surface* sender, std::u16string_view type,
                    Korvane::Collections::KeyValues* values) override;

    void AddElement(std::u16string_view name) { names.emplace_back(name); }
    // Forgets every element (a popup already open keeps its list).
    void ClearElements() { names.clear(); }
    const std::vector<std::u16string>& GetElementNames() const { return names; }
    void SetFreeEdit(bool free) { freeEdit = free; }
    void OpenPopup();
    Popup* GetPopup() const { return popup; }
    List* GetSelectionList() const { return selection; }
    Active* GetButton() const { return button; }

protected:
    void Pressed(const InputState& input, std::int32_t mouseButton) override;

private:
    Active* button;
    Popup* popup = nullptr;
    List* selection = nullptr;
    std::vector<std::u16string> names;
    bool freeEdit = false;
};

} // namespace Skein::Surfaces
