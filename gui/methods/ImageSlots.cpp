/*
 * Keeps one image pointer per slot, turns slot names from style properties into indexes and draws
 * the filled slots. SetProperty splits a property name into the prefix and a slot name and goes
 * through Set, which releases whatever the slot held before storing the new pointer. The
 * destructor clears every slot through Set, so each held reference is released once.
 */
#include "gui/methods/ImageSlots.h"

#include "gui/drawing/DrawContext.h"
#include "gui/drawing/Image.h"
#include "gui/surfaces/Desktop.h"

namespace Skein::Methods
{

namespace
{

// Indexed by the Slot enum: SlotOf returns the array position, so this order must stay in step
// with the enum values.
constexpr std::u16string_view SlotNames[ImageSlots::Count] = {
    u"left-top", u"top",         u"right-top", u"left",         u"surface",
    u"right",    u"left-bottom", u"bottom",    u"right-bottom", u"center",
};

} // namespace

ImageSlots::~ImageSlots()
{
    for (int slot = 0; slot < Count; ++slot)
        Set(slot, nullptr);
}

int ImageSlots::SlotOf(std::u16string_view name)
{
    for (int slot = 0; slot < Count; ++slot)
        if (SlotNames[slot] == name)
            return slot;
    return -1;
}

bool ImageSlots::SetProperty(Surfaces::Surface& surface, std::u16string_view prefix,
                             std::u16string_view name, std::u16string_view value)
{
    // For prefix "background-images", the name "background-images:top" passes and leaves rest
    // ":top"; a name without the prefix is left to other handlers.
    if (name.substr(0, prefix.size()) != prefix)
        return false;
    std::u16string_view rest = name.substr(prefix.size());
    if (rest.empty())
    {
        // Any value other than "none" leaves the slots as they are but still counts as handled.
        if (value == u"none")
            for (int slot = 0; slot < Count; ++slot)
                Set(slot, nullptr);
        surface.Invalidate();
        return true;
    }
    if (rest.front() != u':')
        return false;
    int slot = SlotOf(rest.substr(1));
    // An unknown slot name counts as handled but changes nothing, not even the invalidation.
    if (slot < 0)
        return true;
    Surfaces::Desktop* desktop = surface.GetDesktop();
    Set(slot, value == u"none" || !desktop ? nullptr : desktop->GetImage(value));
    surface.Invalidate();
    return true;
}

void ImageSlots::Set(int slot, Drawing::Image* image)
{
    Drawing::Image*& held = images[std::size_t(slot)];
    if (held)
        held->Release();
    held = image;
}

std::int32_t ImageSlots::WidthOf(int slot) const
{
    return images[std::size_t(slot)] ? images[std::size_t(slot)]->Width() : 0;
}

std::int32_t ImageSlots::HeightOf(int slot) const
{
    return images[std::size_t(slot)] ? images[std::size_t(slot)]->Height() : 0;
}

ImageSlots::Corners ImageSlots::CornerSizes() const
{
    auto size = [this](int slot) { return Size{WidthOf(slot), HeightOf(slot)}; };
    return {size(LeftTop), size(RightTop), size(LeftBottom), size(RightBottom)};
}

void ImageSlots::Draw(Drawing::DrawContext& context, std::int32_t width, std::int32_t height) const
{
    if (const Drawing::Image* whole = images[Whole])
        context.DrawImage(whole->GetPicture(), {0, 0, width, height});
    auto corner = [&](int slot, std::int32_t x, std::int32_t y)
    {
        if (const Drawing::Image* image = images[std::size_t(slot)])
            context.DrawImage(image->GetPicture(), {x, y, image->Width(), image->Height()});
    };
    corner(LeftTop, 0, 0);
    // A 100-wide surface with a 16-wide right-top image places that image at x 84.
    corner(RightTop, width - WidthOf(RightTop), 0);
    corner(LeftBottom, 0, height - HeightOf(LeftBottom));
    corner(RightBottom, width - WidthOf(RightBottom), height - HeightOf(RightBottom));
    // Width 101 with a 20-wide centre image gives x (101 - 20) / 2 = 40, the half truncated.
    corner(Center, (width - WidthOf(Center)) / 2, (height - HeightOf(Center)) / 2);
}

} // namespace Skein::Methods
