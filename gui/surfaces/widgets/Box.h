#pragma once
// A box with a header (layout type "Box"): "Header" (passing its rules on) holds the
// title label "Title" ("Nameless box" until set) and the collapse button "Minimize"
// ("Button MinimizeButton"); "Content" holds what a layout nests in the box.
//
// The pixel height a layout gives a box counts the content only: the header height is
// added. Collapsing ("Minimized" instead of "Maximized") makes the box as high as its
// header and keeps the open layout for when it opens again.
//
// Geometry (ours): the header runs along the top, "header-height" high (10); the collapse
// button sits at its right end inside "collapse-button-margin" (2 on every side), a
// square of "collapse-button-size" or, without one, of the header height less the top and
// bottom margins; it is shown only for a collapsable box. The title starts 2 pixels in
// and ends at the button. The content fills the rest inside "content-margin".
// "content-spacing" is kept (GetContentSpacing) for code that arranges the content.

#include "gui/surfaces/IEventCallback.h"
#include "gui/surfaces/Surface.h"

namespace Skein::Surfaces
{

class Active;
class Label;

class Box : public Surface, public IEventCallback
{
public:
    explicit Box(Surface* parent, std::u16string_view name = {},
                 std::u16string_view className = {});
    ~Box() override;

    std::u16string_view TypeName() const override { return u"Box"; }
    bool SetProperty(std::u16string_view propertyName, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition = nullptr) override;
    void LoadOption(const Korvane::IO::XmlNode& option) override;
    void SetLayout(const LayoutSpecification& specification) override;
    Surface* GetChildHolder() override { return content; }
    void Resized() override { Arrange(); }
    void OnGuiEvent(Surface* sender, std::u16string_view type,
                    Korvane::Collections::KeyValues* values) override;

    void SetCollapsable(bool collapsable);
    void SetTitle(std::u16string_view title);
    void Collapse();
    void Open();
    bool IsCollapsed() const { return collapsed; }
    const LayoutSpecification& GetOpenLayout() const { return openLayout; }
    const Drawing::Sides& GetContentSpacing() const { return contentSpacing; }
    Surface* GetHeader() const { return header; }
    Surface* GetContent() const { return content; }
    Label* GetTitleLabel() const { return title; }
    Active* GetCollapseButton() const { return collapseButton; }

private:
    void ApplyLayout();
    void Arrange();

    Surface* header;
    Label* title;
    Active* collapseButton;
    Surface* content;
    LayoutSpecification openLayout;
    std::int32_t headerHeight = 10;
    std::int32_t collapseButtonSize = 0; // 0: from the header height
    Drawing::Sides collapseButtonMargin{2, 2, 2, 2};
    Drawing::Sides contentMargin;
    Drawing::Sides contentSpacing;
    bool collapsable = false;
    bool collapsed = false;
};

} // namespace Skein::Surfaces
