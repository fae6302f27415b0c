#pragma once
// A surface showing text (layout type "Label"): FuncLabel's properties and its "Label"
// option element, drawn between the background and the children.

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
};

} // namespace Skein::Surfaces
