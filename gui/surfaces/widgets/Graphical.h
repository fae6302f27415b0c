/*
 * Builds image-based surfaces by combining Surface, or Label, with the FuncGraphical and
 * FuncActive mixins. Each mixin is constructed with a reference to the same Surface subobject, so
 * all of them act on one surface. Every override follows one pattern: a mixin handler is tried
 * first, and the short-circuit of || means the base class receives only what the mixin declines.
 * Input steps run the FuncActive step before Surface's own step, and drawing puts the image down
 * before anything drawn over it.
 */
#pragma once
// Image surfaces: "Graphical" shows an image (FuncGraphical); "ActiveGraphical" is an
// image button; "ActiveGraphicalLabel" a button with an image and text over it.

#include "gui/surfaces/Surface.h"
#include "gui/surfaces/functionality/FuncActive.h"
#include "gui/surfaces/functionality/FuncGraphical.h"
#include "gui/surfaces/widgets/Label.h"

namespace Skein::Surfaces
{

class Graphical : public Surface, public Functionality::FuncGraphical
{
public:
    explicit Graphical(Surface* parent, std::u16string_view name = {},
                       std::u16string_view className = {});

    std::u16string_view TypeName() const override { return u"Graphical"; }
    bool SetProperty(std::u16string_view propertyName, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition = nullptr) override;
    bool SetInheritedProperty(std::u16string_view propertyName, std::u16string_view value,
                              const Korvane::Collections::KeyValues* transition) override;
    void LoadOption(const Korvane::IO::XmlNode& option) override;
    void DrawContent(Drawing::DrawContext& context) override { DrawGraphical(context); }
};

// Takes its property, option and drawing routing from Graphical unchanged and adds only the
// clickable behaviour.
class ActiveGraphical : public Graphical, public Functionality::FuncActive
{
public:
    explicit ActiveGraphical(Surface* parent, std::u16string_view name = {},
                             std::u16string_view className = {})
        : Graphical(parent, name, className), FuncActive(static_cast<Surface&>(*this))
    {
    }

    std::u16string_view TypeName() const override { return u"ActiveGraphical"; }
    void AcceptStep(InputState& input) override
    {
        // FuncActive sees the input state first; Surface::AcceptStep then works on the same input.
        ActiveStep(input);
        Surface::AcceptStep(input);
    }
};

class ActiveGraphicalLabel : public Label,
                             public Functionality::FuncGraphical,
                             public Functionality::FuncActive
{
public:
    // Label comes first among the bases, so its Surface part exists before either mixin receives a
    // reference to it.
    explicit ActiveGraphicalLabel(Surface* parent, std::u16string_view name = {},
                                  std::u16string_view className = {})
        : Label(parent, name, className), FuncGraphical(static_cast<Surface&>(*this)),
          FuncActive(static_cast<Surface&>(*this))
    {
    }

    std::u16string_view TypeName() const override { return u"ActiveGraphicalLabel"; }
    bool SetProperty(std::u16string_view propertyName, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition = nullptr) override
    {
        return SetGraphicalProperty(propertyName, value, transition) ||
               Label::SetProperty(propertyName, value, transition);
    }
    bool SetInheritedProperty(std::u16string_view propertyName, std::u16string_view value,
                              const Korvane::Collections::KeyValues* transition) override
    {
        return SetGraphicalProperty(propertyName, value, transition) ||
               Label::SetInheritedProperty(propertyName, value, transition);
    }
    void LoadOption(const Korvane::IO::XmlNode& option) override
    {
        if (!LoadGraphicalOption(option))
            Label::LoadOption(option);
    }
    void DrawContent(Drawing::DrawContext& context) override
    {
        // The image is drawn first so that the label's text lands on top of it.
        DrawGraphical(context);
        DrawLabel(context);
    }
    void AcceptStep(InputState& input) override
    {
        ActiveStep(input);
        Surface::AcceptStep(input);
    }
};

} // namespace Skein::Surfaces
