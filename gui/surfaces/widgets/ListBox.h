#pragma once
// A list box (layout type "ListBox"): a flat row or column of elements, each an active
// surface named by the element's "ID", class "ListBoxElement", holding a
// "ListBoxElementContainer" with the element's content (a "TextElement" shows its "Title"
// in a label named "Label" that takes no mouse).
//
// Arrangement (ours): "element-alignment" "horizontal" puts the elements left to right,
// "column-width" (80) wide and as high as the box; anything else stacks them top to
// bottom, 16 pixels high and as wide as the box; inside "margin", each element inside
// "element-margin" and its content inside "element-padding". Elements are arranged again
// each frame in which the box's size changed.
//
// A click on an element selects it (one at a time; clicking the selected element again
// changes nothing): it gets "Selected" and "OnSelect" is fired with values "Data" holding
// "Name", the element's name.

#include "gui/surfaces/IEventCallback.h"
#include "gui/surfaces/Surface.h"

#include <vector>

namespace Skein::Surfaces
{

class Active;

class ListBox : public Surface, public IEventCallback
{
public:
    static constexpr std::int32_t RowHeight = 16;

    explicit ListBox(Surface* parent, std::u16string_view name = {},
                     std::u16string_view className = {});
    ~ListBox() override;

    std::u16string_view TypeName() const override { return u"ListBox"; }
    bool SetProperty(std::u16string_view propertyName, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition = nullptr) override;
    void LoadOption(const Korvane::IO::XmlNode& option) override;
    void Resized() override { Arrange(); }
    void OnGuiEvent(Surface* sender, std::u16string_view type,
                    Korvane::Collections::KeyValues* values) override;

    Active* AddTextElement(std::u16string_view id, std::u16string_view title);
    void Select(Active* element);
    Active* GetSelected() const { return selected; }
    const std::vector<Active*>& GetElements() const { return elements; }
    void Arrange();

private:
    std::vector<Active*> elements;
    Active* selected = nullptr;
    bool horizontal = false;
    std::int32_t columnWidth = 80;
    Drawing::Sides margin;
    Drawing::Sides elementMargin;
    Drawing::Sides elementPadding;
};

} // namespace Skein::Surfaces
