#pragma once
// The ten image slots of a background or border, by name and index: "left-top" 0,
// "top" 1, "right-top" 2, "left" 3, "surface" 4, "right" 5, "left-bottom" 6, "bottom" 7,
// "right-bottom" 8, "center" 9. A slot holds a desktop image with one reference of its
// own; replacing or clearing the slot releases it.
//
// Drawn in their own colours with the method's blend alpha: "surface" stretched over
// the whole surface, the four corners at their own size in the corners, "center" centred
// (halves truncated). The edge slots hold their images but are not drawn.

#include <array>
#include <cstdint>
#include <string_view>

namespace Skein::Drawing
{
class DrawContext;
class Image;
} // namespace Skein::Drawing

namespace Skein::Surfaces
{
class Surface;
}

namespace Skein::Methods
{

class ImageSlots
{
public:
    enum Slot
    {
        LeftTop = 0,
        Top = 1,
        RightTop = 2,
        Left = 3,
        Whole = 4,
        Right = 5,
        LeftBottom = 6,
        Bottom = 7,
        RightBottom = 8,
        Center = 9,
        Count = 10,
    };

    ImageSlots() = default;
    ~ImageSlots();
    ImageSlots(const ImageSlots&) = delete;
    ImageSlots& operator=(const ImageSlots&) = delete;

    // The slot index of a name, −1 for an unknown one.
    static int SlotOf(std::u16string_view name);
    // "<prefix>" with "none" clears every slot; "<prefix>:<slot>" sets or clears one slot
    // (images from the surface's desktop). False when the name is not one of these.
    bool SetProperty(Surfaces::Surface& surface, std::u16string_view prefix,
                     std::u16string_view name, std::u16string_view value);
    // Takes over one reference of `image` (may be null).
    void Set(int slot, Drawing::Image* image);
    Drawing::Image* Get(int slot) const { return images[std::size_t(slot)]; }
    // Width and height of a slot's image (0 × 0 without one).
    std::int32_t WidthOf(int slot) const;
    std::int32_t HeightOf(int slot) const;
    // The sizes of the four corner images, which both methods fill around.
    struct Size
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
    };
    struct Corners
    {
        Size leftTop, rightTop, leftBottom, rightBottom;
    };
    Corners CornerSizes() const;
    void Draw(Drawing::DrawContext& context, std::int32_t width, std::int32_t height) const;

private:
    std::array<Drawing::Image*, Count> images{};
};

} // namespace Skein::Methods
