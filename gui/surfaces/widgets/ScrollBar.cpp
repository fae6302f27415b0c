/*
 * Implements the scroll bar surface. It builds four arrow buttons and a track with a draggable
 * block as children, and keeps the block's geometry in step with a two-axis pan range. Property
 * changes, option loading, resizing and button visibility all end in Arrange, which lays out the
 * buttons and the track and then calls PlaceBlock. Range changes go through SetPosition, which
 * clamps the position, places the block and fires "OnScroll". Arrow presses and block drags arrive
 * in OnGuiEvent through callbacks that the constructor registers with the desktop.
 */
#include "gui/surfaces/widgets/ScrollBar.h"

#include "core/collections/KeyValues.h"
#include "core/strings/Numerals.h"
#include "gui/drawing/Colour.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/Desktop.h"
#include "io/XmlNode.h"

#include <algorithm>

namespace Skein::Surfaces
{

namespace
{

// Splits the text at its first space and parses each side, so "40 60" gives {40, 60}. Text with no
// space, such as "40", leaves the fallback pair unchanged.
ScrollBar::Pair ReadPair(std::u16string_view text, ScrollBar::Pair fallback)
{
    std::size_t space = text.find(u' ');
    if (space == std::u16string_view::npos)
        return fallback;
    return {std::int32_t(Korvane::Strings::ParseNumeral(text.substr(0, space))),
            std::int32_t(Korvane::Strings::ParseNumeral(text.substr(space + 1)))};
}

// Example: value 90 with low 0 and high 75 gives 75, and value -5 gives 0.
std::int32_t Clamped(std::int32_t value, std::int32_t low, std::int32_t high)
{
    // A cover larger than the range leaves no room: the position stays at the minimum.
    if (high < low)
        return low;
    return std::clamp(value, low, high);
}

} // namespace

// The block is a child of the track area, not of the bar, so its place is relative to the track.
ScrollBar::ScrollBar(Surface* parent, std::u16string_view name, std::u16string_view className)
    : Surface(parent, name, className),
      left(new Active(this, u"ButtonScrollLeft", u"Button LeftButton")),
      right(new Active(this, u"ButtonScrollRight", u"Button RightButton")),
      top(new Active(this, u"ButtonScrollTop", u"Button UpButton")),
      bottom(new Active(this, u"ButtonScrollBottom", u"Button DownButton")),
      area(new Surface(this, u"ScrollArea")),
      block(new Active(area, u"ScrollBlock", u"Button MoveButton"))
{
    block->SetCapture(true);
    if (Desktop* desktop = GetDesktop())
    {
        // The arrow buttons are registered only for "OnPressed". The block is registered with an
        // empty type, and OnGuiEvent handles its "MousePress" and "MouseDrag" events. Without a
        // desktop nothing is registered, so presses and drags have no effect.
        for (Active* button : {left, right, top, bottom})
            desktop->AddCallback(this, button, u"OnPressed", this);
        desktop->AddCallback(this, block, u"", this);
    }
    // Lays out the parts once with the default sizes, range and cover.
    Arrange();
}

ScrollBar::~ScrollBar()
{
    if (Desktop* desktop = GetDesktop())
        desktop->RemoveCallback(this, nullptr, u"");
}

// Matches only the four button names given in the constructor, such as "ButtonScrollTop". The
// track and the block are not searched, and any other name gives nullptr.
Active* ScrollBar::GetButton(std::u16string_view name) const
{
    for (Active* button : {left, right, top, bottom})
        if (button->GetName() == name)
            return button;
    return nullptr;
}

bool ScrollBar::SetProperty(std::u16string_view propertyName, std::u16string_view value,
                            const Korvane::Collections::KeyValues* transition)
{
    using Korvane::Strings::ParseNumeral;
    // Sizes below 0 become 0. Any "show-buttons" value other than "show" turns the buttons off.
    // Only the four known properties lead to Arrange; all others go to the base class without
    // re-arranging.
    if (propertyName == u"minimal-barsize")
        minimalBarSize = std::int32_t(std::max<std::int64_t>(0, ParseNumeral(value)));
    else if (propertyName == u"button-size")
        buttonSize = std::int32_t(std::max<std::int64_t>(0, ParseNumeral(value)));
    else if (propertyName == u"show-buttons")
        buttonsShown = value == u"show";
    else if (propertyName == u"inner-margin")
        innerMargin = Drawing::ParseShorthand(value);
    else
        return Surface::SetProperty(propertyName, value, transition);
    Arrange();
    return true;
}

// Only a "ScrollBar" element is read here; every other option element goes to the base class.
void ScrollBar::LoadOption(const Korvane::IO::XmlNode& option)
{
    if (option.GetName() != u"ScrollBar")
    {
        Surface::LoadOption(option);
        return;
    }
    // A missing attribute keeps the current value, and a pair without a space keeps the old pair.
    if (const auto* value = option.GetAttributeView(u"PanMinimal"))
        minimum = ReadPair(*value, minimum);
    if (const auto* value = option.GetAttributeView(u"PanMaximal"))
        maximum = ReadPair(*value, maximum);
    if (const auto* value = option.GetAttributeView(u"PanCover"))
        cover = ReadPair(*value, cover);
    if (const auto* value = option.GetAttributeView(u"StepSize"))
        step = std::int32_t(Korvane::Strings::ParseNumeral(*value));
    if (const auto* value = option.GetAttributeView(u"buttons"))
        buttonsShown = *value == u"show";
    // Arrange places the track first. SetPosition then re-clamps the old position into the newly
    // loaded range, places the block and fires "OnScroll".
    Arrange();
    SetPosition(position);
}

void ScrollBar::SetButtonsShown(bool shown)
{
    buttonsShown = shown;
    Arrange();
}

void ScrollBar::Resized()
{
    Arrange();
    if (HasListener(u"OnResize"))
        Fire(u"OnResize", nullptr);
}

// The bar's shape picks the orientation. A 30×200 bar is vertical, a 200×30 bar is horizontal, and
// a square one counts as vertical. All four buttons are hidden first, and only the pair for the
// chosen axis is shown again.
void ScrollBar::Arrange()
{
    Drawing::Rect place = GetPlace();
    std::int32_t width = std::max(place.width, 0), height = std::max(place.height, 0);
    bool vertical = height >= width;
    for (Active* button : {left, right, top, bottom})
        button->Hide();
    Drawing::Rect track{0, 0, width, height};
    if (buttonsShown)
    {
        if (vertical)
        {
            // Each button is capped at half the length. Example: height 100 and button size 10 put
            // the top button at 0 and the bottom one at 90, leaving a track at y 10 with height
            // 80. A 15-pixel bar gets 7-pixel buttons and a 1-pixel track.
            std::int32_t size = std::min(buttonSize, height / 2);
            top->SetPixelPlace(0, 0, width, size);
            bottom->SetPixelPlace(0, height - size, width, size);
            top->Show();
            bottom->Show();
            track = {0, size, width, height - 2 * size};
        }
        else
        {
            std::int32_t size = std::min(buttonSize, width / 2);
            left->SetPixelPlace(0, 0, size, height);
            right->SetPixelPlace(width - size, 0, size, height);
            left->Show();
            right->Show();
            track = {size, 0, width - 2 * size, height};
        }
    }
    track.x += innerMargin.left;
    track.y += innerMargin.top;
    // The inner margin shrinks the track, and its size never goes below 0.
    track.width = std::max(track.width - innerMargin.left - innerMargin.right, 0);
    track.height = std::max(track.height - innerMargin.top - innerMargin.bottom, 0);
    area->SetPixelPlace(track.x, track.y, track.width, track.height);
    // Must come after the track is placed, because PlaceBlock reads the track's place.
    PlaceBlock();
}

// Works in 64 bits so that track × cover cannot overflow. Example: track 200, range 0..100, cover
// 25 gives a free range of 75 and a length of 200·25/100 = 50; at position 30 the offset is
// 150·30/75 = 60. The default y range of 0..0 under cover 25 has no free range, so the block fills
// the track at offset 0.
void ScrollBar::Axis(std::int32_t track, std::int32_t low, std::int32_t high, std::int32_t covered,
                     std::int32_t at, std::int32_t& length, std::int32_t& offset) const
{
    std::int64_t range = std::int64_t(high) - low;
    std::int64_t free = range - covered;
    std::int64_t size = free > 0 && range > 0 ? std::int64_t(track) * covered / range : track;
    size = std::min<std::int64_t>(std::max<std::int64_t>(size, minimalBarSize), track);
    size = std::max<std::int64_t>(size, 0);
    length = std::int32_t(size);
    offset = free > 0 ? std::int32_t((track - size) * (std::int64_t(at) - low) / free) : 0;
}

// A negative track size counts as 0 on that axis.
void ScrollBar::PlaceBlock()
{
    Drawing::Rect track = area->GetPlace();
    Pair length, offset;
    Axis(std::max(track.width, 0), minimum.x, maximum.x, cover.x, position.x, length.x, offset.x);
    Axis(std::max(track.height, 0), minimum.y, maximum.y, cover.y, position.y, length.y, offset.y);
    block->SetPixelPlace(offset.x, offset.y, length.x, length.y);
}

// Each range setter re-clamps the current position under the new bounds and fires "OnScroll", even
// when the position does not change.
void ScrollBar::SetPanMinimum(Pair value)
{
    minimum = value;
    SetPosition(position);
}

void ScrollBar::SetPanMaximum(Pair value)
{
    maximum = value;
    SetPosition(position);
}

void ScrollBar::SetPanCover(Pair value)
{
    cover = value;
    SetPosition(position);
}

void ScrollBar::SetPosition(Pair value)
{
    // The upper bound is computed in 64 bits before narrowing. Example: minimum 0, maximum 100,
    // cover 25 allow positions 0..75, so 90 becomes 75.
    position.x = Clamped(value.x, minimum.x, std::int32_t(std::int64_t(maximum.x) - cover.x));
    position.y = Clamped(value.y, minimum.y, std::int32_t(std::int64_t(maximum.y) - cover.y));
    PlaceBlock();
    if (HasListener(u"OnScroll"))
    {
        // The "Info" values are built only when a listener exists. They carry the clamped x at
        // index 0 and y at index 1 of "ScrollTo".
        auto* values = new Korvane::Collections::KeyValues("Info");
        values->SetIntAt("ScrollTo", 0, position.x);
        values->SetIntAt("ScrollTo", 1, position.y);
        Fire(u"OnScroll", values);
    }
}

void ScrollBar::ScrollBy(std::int32_t dx, std::int32_t dy)
{
    SetPosition({position.x + dx, position.y + dy});
}

// "Button" defaults to 0, the first button, when values are absent. For the arrow buttons only an
// "OnPressed" with the first button scrolls, by one step along that button's axis.
void ScrollBar::OnGuiEvent(Surface* sender, std::u16string_view type,
                           Korvane::Collections::KeyValues* values)
{
    std::int32_t button = values ? values->GetInt("Button", 0) : 0;
    if (sender != block)
    {
        if (type != u"OnPressed" || button != 0)
            return;
        if (sender == left)
            ScrollBy(-step, 0);
        else if (sender == right)
            ScrollBy(step, 0);
        else if (sender == top)
            ScrollBy(0, -step);
        else if (sender == bottom)
            ScrollBy(0, step);
        return;
    }
    // The press records the block's current offset inside the track as the drag origin.
    if (type == u"MousePress" && button == 0)
    {
        Drawing::Rect place = block->GetPlace();
        dragOffset = {place.x, place.y};
        dragging = true;
        return;
    }
    // Relative motion accumulates in dragOffset and is mapped back through the inverse of Axis:
    // low + free·offset/room, where room is the track length minus the block length. Example:
    // track 200, block 50, room 150, free 75, offset 60 gives position 30.
    if (type == u"MouseDrag" && button == 0 && dragging && values)
    {
        AddAdjective(u"Scrolling");
        dragOffset.x += values->GetIntAt("Relative", 0, 0);
        dragOffset.y += values->GetIntAt("Relative", 1, 0);
        Drawing::Rect track = area->GetPlace();
        Drawing::Rect place = block->GetPlace();
        auto toPosition = [](std::int32_t low, std::int32_t high, std::int32_t covered,
                             std::int32_t room, std::int32_t offset)
        {
            std::int64_t free = std::int64_t(high) - low - covered;
            // A block that fills the track leaves no room, so the position is the minimum.
            if (room <= 0)
                return low;
            return std::int32_t(low + free * offset / room);
        };
        SetPosition(
            {toPosition(minimum.x, maximum.x, cover.x, track.width - place.width, dragOffset.x),
             toPosition(minimum.y, maximum.y, cover.y, track.height - place.height, dragOffset.y)});
        return;
    }
    // Hovering and drags that arrive while no drag is in progress keep the current state. Any
    // other event from the block, such as a release, ends the drag and removes "Scrolling".
    if (type == u"MouseDrag" || type == u"MouseEnter" || type == u"MouseLeave")
        return;
    RemoveAdjective(u"Scrolling");
    dragging = false;
}

} // namespace Skein::Surfaces
