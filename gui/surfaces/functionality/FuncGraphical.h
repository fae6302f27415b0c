#pragma once
// An image of a surface (Graphical, ActiveGraphical, ActiveGraphicalLabel, CheckBox): the
// properties "image" (a name from the desktop's image cache, or "none") and
// "image-colour", and the "Graphical" option element ("Image").
//
// The image is drawn stretched over the whole surface. The image colour is the tint and
// blend alpha it is drawn with; it starts as the unset marker 0x00ADDEAD with blend alpha
// 255, and while it is unset the image is drawn in its own colours (a white tint).

#include "gui/drawing/Colour.h"
#include "gui/surfaces/Transition.h"
#include "gui/surfaces/functionality/FuncSurface.h"

#include <string>
#include <string_view>

namespace Korvane::Collections
{
class KeyValues;
}
namespace Korvane::IO
{
class XmlNode;
}
namespace Skein::Drawing
{
class DrawContext;
class Image;
} // namespace Skein::Drawing

namespace Skein::Surfaces::Functionality
{

class FuncGraphical : public FuncSurface
{
public:
    static constexpr std::uint32_t UnsetColour = 0x00ADDEAD;

    explicit FuncGraphical(Surface& surface) : FuncSurface(surface) {}
    ~FuncGraphical() override;

    bool SetGraphicalProperty(std::u16string_view name, std::u16string_view value,
                              const Korvane::Collections::KeyValues* transition);
    bool LoadGraphicalOption(const Korvane::IO::XmlNode& option);
    void DrawGraphical(Drawing::DrawContext& context);

    // "none" or an empty name clears the image.
    void SetImage(std::u16string_view name);
    Drawing::Image* GetImage() const { return image; }
    const Drawing::Colour& GetImageColour() const { return imageColour; }

private:
    Drawing::Image* image = nullptr;
    Drawing::Colour imageColour{UnsetColour, 255};
};

} // namespace Skein::Surfaces::Functionality
