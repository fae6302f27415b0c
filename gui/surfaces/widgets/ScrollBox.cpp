/*
 * Implements the scrolling view. It holds a content area with the container that nested widgets go
 * into, plus two scroll bars whose "OnScroll" events it listens to. Arrange fits the container to
 * its content and decides which bars show. It then sizes the area and feeds each bar the content
 * size as its range and the area size as its cover. Finally it moves the container to minus the
 * bars' positions. A cached key of box and content sizes skips this work when nothing has changed.
 * Scrolling from a bar arrives through OnGuiEvent and scrolling from code through ScrollTo; both
 * end in PlaceContainer.
 */
#include "gui/surfaces/widgets/ScrollBox.h"

#include "core/collections/KeyValues.h"
#include "core/strings/Numerals.h"
#include "gui/drawing/Colour.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/widgets/Container.h"
#include "gui/surfaces/widgets/ScrollBar.h"
#include "io/XmlNode.h"

#include <algorithm>

namespace Skein::Surfaces
{

namespace
{

// Only "show" and "hide" are recognised; any other text, including an empty one, means Automatic.
ScrollBox::BarMode ReadMode(std::u16string_view value)
{
    if (value == u"show")
        return ScrollBox::BarMode::Show;
    if (value == u"hide")
        return ScrollBox::BarMode::Hide;
    return ScrollBox::BarMode::Automatic;
}

} // namespace

ScrollBox::ScrollBox(Surface* parent, std::u16string_view name, std::u16string_view className)
    : Surface(parent, name, className), area(new Surface(this, u"ContentArea")),
      container(new Container(area, u"ContentContainer")),
      horizontal(new ScrollBar(this, u"HorizontalScrollBar")),
      vertical(new ScrollBar(this, u"VerticalScrollBar"))
{
    // The container is set to resize to its content and starts at the origin with zero size until
    // FitToContent sizes it.
    container->SetProperty(u"resize-to-content", u"resize");
    container->SetPixelPlace(0, 0, 0, 0);
    if (Desktop* desktop = GetDesktop())
    {
        // Only "OnScroll" is listened for; without a desktop the bars cannot move the content.
        desktop->AddCallback(this, horizontal, u"OnScroll", this);
        desktop->AddCallback(this, vertical, u"OnScroll", this);
    }
    Arrange();
}

ScrollBox::~ScrollBox()
{
    if (Desktop* desktop = GetDesktop())
        desktop->RemoveCallback(this, nullptr, u"");
}

// Returns the container, so widgets nested in the box in a layout land inside the scrolled content
// rather than beside the bars.
Surface* ScrollBox::GetChildHolder()
{
    return container;
}

bool ScrollBox::SetProperty(std::u16string_view propertyName, std::u16string_view value,
                            const Korvane::Collections::KeyValues* transition)
{
    if (propertyName == u"inner-margin")
        innerMargin = Drawing::ParseShorthand(value);
    else if (propertyName == u"scrollbar-width")
        barWidth = std::int32_t(std::max<std::int64_t>(0, Korvane::Strings::ParseNumeral(value)));
    else
        return Surface::SetProperty(propertyName, value, transition);
    // Resets the cache so that Arrange runs in full even when the sizes are unchanged. The value
    // -1 can never match a key, because every key field is floored at 0.
    arrangedContent = {-1, -1, -1, -1};
    Arrange();
    return true;
}

void ScrollBox::LoadOption(const Korvane::IO::XmlNode& option)
{
    if (option.GetName() != u"ScrollBox")
    {
        Surface::LoadOption(option);
        return;
    }
    // A missing attribute keeps the bar's current mode.
    BarMode horizontalWanted = horizontalMode, verticalWanted = verticalMode;
    if (const auto* value = option.GetAttributeView(u"ShowHorizontalScrollBar"))
        horizontalWanted = ReadMode(*value);
    if (const auto* value = option.GetAttributeView(u"ShowVerticalScrollBar"))
        verticalWanted = ReadMode(*value);
    SetBarModes(horizontalWanted, verticalWanted);
}

void ScrollBox::SetBarModes(BarMode horizontalWanted, BarMode verticalWanted)
{
    horizontalMode = horizontalWanted;
    verticalMode = verticalWanted;
    arrangedContent = {-1, -1, -1, -1};
    Arrange();
}

void ScrollBox::HandleInput(InputState& input)
{
    // Arranges on every input pass so that content that grew or shrank is noticed. The size cache
    // makes the call cheap when nothing changed.
    Arrange();
    Surface::HandleInput(input);
}

void ScrollBox::Arrange()
{
    // Guards against re-entry: a nested call during an arrangement returns at once.
    if (arranging)
        return;
    arranging = true;
    container->FitToContent();
    Drawing::Rect place = GetPlace();
    Drawing::Rect content = container->GetPlace();
    std::int32_t contentWidth = std::max(content.width, 0),
                 contentHeight = std::max(content.height, 0);
    // The key holds the box's width and height in x and y, and the content's width and height in
    // width and height.
    Drawing::Rect key{std::max(place.width, 0), std::max(place.height, 0), contentWidth,
                      contentHeight};
    if (key == arrangedContent)
    {
        arranging = false;
        return;
    }
    arrangedContent = key;
    std::int32_t width = key.x - innerMargin.left - innerMargin.right;
    std::int32_t height = key.y - innerMargin.top - innerMargin.bottom;
    // Showing one bar narrows the area and may make the other one needed.
    bool showVertical = verticalMode == BarMode::Show;
    bool showHorizontal = horizontalMode == BarMode::Show;
    // Two passes settle the case where one bar makes the other needed. Example: box 100×100, bar
    // width 10, content 95×105. In pass 0 the vertical bar shows (105 > 100) and the horizontal
    // bar then shows too (95 > 90). Pass 1 keeps both.
    for (int pass = 0; pass < 2; ++pass)
    {
        if (verticalMode == BarMode::Automatic)
            showVertical = contentHeight > height - (showHorizontal ? barWidth : 0);
        if (horizontalMode == BarMode::Automatic)
            showHorizontal = contentWidth > width - (showVertical ? barWidth : 0);
    }
    std::int32_t areaWidth = std::max(width - (showVertical ? barWidth : 0), 0);
    std::int32_t areaHeight = std::max(height - (showHorizontal ? barWidth : 0), 0);
    area->SetPixelPlace(innerMargin.left, innerMargin.top, areaWidth, areaHeight);
    if (showVertical)
    {
        // The bars sit at the box's outer edges, outside the inner margin. The vertical bar stops
        // above the horizontal one, leaving the corner empty.
        vertical->SetPixelPlace(key.x - barWidth, 0, barWidth,
                                std::max(key.y - (showHorizontal ? barWidth : 0), 0));
        vertical->Show();
    }
    else
        vertical->Hide();
    if (showHorizontal)
    {
        horizontal->SetPixelPlace(0, key.y - barWidth,
                                  std::max(key.x - (showVertical ? barWidth : 0), 0), barWidth);
        horizontal->Show();
    }
    else
        horizontal->Hide();
    // Ranges are set on hidden bars too. Each setter re-clamps the position, so shrinking content
    // pulls the offset back: content 300 under an area of 100 allows offsets 0..200.
    horizontal->SetPanMinimum({0, 0});
    horizontal->SetPanMaximum({contentWidth, 0});
    horizontal->SetPanCover({areaWidth, 0});
    vertical->SetPanMinimum({0, 0});
    vertical->SetPanMaximum({0, contentHeight});
    vertical->SetPanCover({0, areaHeight});
    // The offsets are read back after that clamping, so the container never stays scrolled past
    // the new range.
    offsetX = horizontal->GetPosition().x;
    offsetY = vertical->GetPosition().y;
    PlaceContainer();
    arranging = false;
}

// The bars clamp the requested position, so an offset outside the range stops at its end.
void ScrollBox::ScrollTo(std::int32_t x, std::int32_t y)
{
    horizontal->SetPosition({x, 0});
    vertical->SetPosition({0, y});
    offsetX = horizontal->GetPosition().x;
    offsetY = vertical->GetPosition().y;
    PlaceContainer();
}

// Only moves the container and keeps its fitted size; a negative size is floored at 0.
void ScrollBox::PlaceContainer()
{
    Drawing::Rect content = container->GetPlace();
    container->SetPixelPlace(-offsetX, -offsetY, std::max(content.width, 0),
                             std::max(content.height, 0));
}

// Takes x from the horizontal bar's event and y from the vertical bar's event. A missing
// "ScrollTo" entry keeps the current offset.
void ScrollBox::OnGuiEvent(Surface* sender, std::u16string_view type,
                           Korvane::Collections::KeyValues* values)
{
    if (type != u"OnScroll" || !values)
        return;
    if (sender == horizontal)
        offsetX = values->GetIntAt("ScrollTo", 0, offsetX);
    else if (sender == vertical)
        offsetY = values->GetIntAt("ScrollTo", 1, offsetY);
    PlaceContainer();
}

} // namespace Skein::Surfaces
