#pragma once
// A scrolling view (layout type "ScrollBox"): "ContentArea" shows part of the container
// "ContentContainer" (which fits itself around what a layout nests in the box), moved by
// the scroll bars "HorizontalScrollBar" and "VerticalScrollBar": the container sits at
// (−x, −y) for the bars' positions.
//
// Geometry (ours): the vertical bar runs down the right edge and the horizontal bar
// along the bottom, "scrollbar-width" thick (10); where both show, the bottom-right
// corner stays empty. The content area fills the rest inside "inner-margin". A bar shows
// always ("show"), never ("hide") or when the content is larger than the area on its
// axis (anything else). Each bar's range is the content's size and its cover the area's,
// and the content is arranged again each frame in which its size changed.

#include "gui/surfaces/IEventCallback.h"
#include "gui/surfaces/Surface.h"

namespace Skein::Surfaces
{

class Container;
class ScrollBar;

class ScrollBox : public Surface, public IEventCallback
{
public:
    enum class BarMode : std::uint8_t
    {
        Automatic,
        Show,
        Hide,
    };

    explicit ScrollBox(Surface* parent, std::u16string_view name = {},
                       std::u16string_view className = {});
    ~ScrollBox() override;

    std::u16string_view TypeName() const override { return u"ScrollBox"; }
    bool SetProperty(std::u16string_view propertyName, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition = nullptr) override;
    void LoadOption(const Korvane::IO::XmlNode& option) override;
    Surface* GetChildHolder() override;
    void Resized() override { Arrange(); }
    void HandleInput(InputState& input) override;
    void OnGuiEvent(Surface* sender, std::u16string_view type,
                    Korvane::Collections::KeyValues* values) override;

    void SetBarModes(BarMode horizontal, BarMode vertical);
    void ScrollTo(std::int32_t x, std::int32_t y);
    // Fits the container to its content and places the bars, the area and the container.
    void Arrange();

    Surface* GetContentArea() const { return area; }
    Container* GetContentContainer() const { return container; }
    ScrollBar* GetHorizontalBar() const { return horizontal; }
    ScrollBar* GetVerticalBar() const { return vertical; }
    std::int32_t GetOffsetX() const { return offsetX; }
    std::int32_t GetOffsetY() const { return offsetY; }

private:
    void PlaceContainer();

    Surface* area;
    Container* container;
    ScrollBar* horizontal;
    ScrollBar* vertical;
    BarMode horizontalMode = BarMode::Automatic;
    BarMode verticalMode = BarMode::Automatic;
    Drawing::Sides innerMargin;
    std::int32_t barWidth = 10;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    Drawing::Rect arrangedContent{-1, -1, -1, -1};
    bool arranging = false;
};

} // namespace Skein::Surfaces
