#pragma once
// A surface showing text (layout type "Label"): FuncLabel's properties and its "Label"
// option element, drawn between the background and the children.
//
// With "resize-to-content" the label's size follows its text whenever the text, its font
// or its box changes: "horizontal" makes it as wide as its widest line (laid out without
// a width limit) plus the text margins, "vertical" as high as its lines (laid out in its
// width, without a height limit) plus the margins, "resize" both. The size becomes
// pixels in its layout; the offsets stay.

#include "gui/surfaces/Surface.h"
#include "gui/surfaces/functionality/FuncLabel.h"

namespace Skein::Surfaces
{

class Label : public Surface, public Functionality::FuncLabel
{
public:
    explicit Label(Surface* parent, std::u16string_view name = {},
                   std::u16string_view className = {});

    std::u16string_view TypeName() const override { return u"Label"; }
    bool SetProperty(std::u16string_view propertyName, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition = nullptr) override;
    bool SetInheritedProperty(std::u16string_view propertyName, std::u16string_view value,
                              const Korvane::Collections::KeyValues* transition) override;
    void LoadOption(const Korvane::IO::XmlNode& option) override;
    void DrawContent(Drawing::DrawContext& context) override;
    void Resized() override;
    // Fits the size to the text now (on the axes resize-to-content names).
    void FitToText();

protected:
    void TextChanged() override { FitToText(); }

private:
    bool fitting = false;
};

} // namespace Skein::Surfaces
