#pragma once
// A list (layout type "List"): elements in a tree, each an active surface named by the
// element's id, class "ListElement" (and the element's "Style" value), holding a collapse
// button ("Button MinimizeButton") and a "ListElementContainer" with the element's
// content: a "TextElement" shows its "Title" in a label named "Label" ("text-clip"
// "horizontal"); a "Surface" element is built by the layout loader inside the container.
// An element's own "Elements" child holds its children.
//
// Arrangements (ours), inside "margin", each element inside "element-margin" and its
// content inside "element-padding":
//   "vertical"              one element per row, full width, children listed after their
//                           parent, all at the left;
//   "tree"                  the same, each level indented by the collapse button's size
//                           ("minimize-button-size", 10); the button shows before
//                           elements with children; collapsed elements hide their children;
//   "horizontal", "columns" one element per column of "column-width" ("auto": 80) pixels,
//                           left to right;
//   "boxes"                 squares of "column-width" left to right, wrapping into rows.
// A text element is 16 pixels high and its text takes no mouse (a click on it selects
// the element); a surface element is as high as its surface, whose parts keep the mouse.
//
// Selection (option "Selectable" "yes"): a click on an element toggles it; selecting
// deselects the previous element unless several may be selected, adds "Selected" and
// fires "OnSelect" (values "Value" with "Element", the element's surface); deselecting
// fires "OnDeselect" (values named after the element, "Nameless" without a name). A list
// that must keep a selection never deselects its last selected element. Arranging sets
// each element's adjectives afresh: "Level<depth>", "Hover" when it had it, "Selected",
// "Selectable" or "Unselectable", "Expandable" with children, "Expanded" or "Collapsed".

#include "gui/surfaces/IEventCallback.h"
#include "gui/surfaces/Surface.h"

#include <memory>
#include <vector>

namespace Skein::Surfaces
{

class Active;

class List : public Surface, public IEventCallback
{
public:
    enum class Arrangement : std::uint8_t
    {
        Vertical,
        Horizontal,
        Boxes,
        Tree,
    };

    struct Element
    {
        Active* surface = nullptr;
        Active* collapseButton = nullptr;
        Surface* holder = nullptr;
        Element* parentElement = nullptr;
        std::vector<std::unique_ptr<Element>> children;
        std::int32_t depth = 0;
        bool expanded = true;
        bool selectable = true;
        bool selected = false;
    };

    explicit List(Surface* parent, std::u16string_view name = {},
                  std::u16string_view className = {});
    ~List() override;

    std::u16string_view TypeName() const override { return u"List"; }
    bool SetProperty(std::u16string_view propertyName, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition = nullptr) override;
    void LoadOption(const Korvane::IO::XmlNode& option) override;
    void Resized() override { Arrange(); }
    void OnGuiEvent(Surface* sender, std::u16string_view type,
                    Korvane::Collections::KeyValues* values) override;

    // Adds a text element under `parentElement` (null: at the top).
    Element* AddTextElement(std::u16string_view id, std::u16string_view title,
                            Element* parentElement = nullptr, std::u16string_view style = {});
    // Reads "TextElement" and "Surface" elements (and their "Elements") of `elements`.
    void LoadElements(const Korvane::IO::XmlNode& elements, Element* parentElement = nullptr);
    void Select(Element* element);
    void Deselect(Element* element);
    void ToggleExpanded(Element* element);
    void SetSelectable(bool selectable);
    void SetMultipleSelection(bool multiple) { multipleSelection = multiple; }
    void SetKeepSelection(bool keep) { keepSelection = keep; }
    void Arrange();

    const std::vector<std::unique_ptr<Element>>& GetElements() const { return elements; }
    Element* FindElement(std::u16string_view id) const;
    Arrangement GetArrangement() const { return arrangement; }

private:
    Element* MakeElement(std::u16string_view id, std::u16string_view style, Element* parentElement);
    Element* ElementOf(const Surface* surface) const;
    void Refresh(Element& element);

    std::vector<std::unique_ptr<Element>> elements;
    Arrangement arrangement = Arrangement::Vertical;
    std::int32_t columnWidth = 80;
    std::int32_t buttonSize = 10;
    Drawing::Sides margin;
    Drawing::Sides elementMargin;
    Drawing::Sides elementPadding;
    bool selectable = false;
    bool multipleSelection = false;
    bool keepSelection = false;
};

} // namespace Skein::Surfaces
