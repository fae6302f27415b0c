#pragma once
// A scroll bar (layout type "ScrollBar") over a two-axis pan range: minimum, maximum and
// cover (the part of the range in view) per axis, the position between minimum and
// maximum − cover. Inner parts: the buttons "ButtonScrollLeft" ("Button LeftButton"),
// "ButtonScrollRight" ("Button RightButton"), "ButtonScrollTop" ("Button UpButton"),
// "ButtonScrollBottom" ("Button DownButton") and the track "ScrollArea" holding the
// handle "ScrollBlock" ("Button MoveButton").
//
// Geometry (ours): a bar wider than high is horizontal: "ButtonScrollLeft" and
// "ButtonScrollRight" are squares of the button size at its ends, the up and down buttons
// are hidden; a bar at least as high as wide is vertical, with the up and down buttons at
// its top and bottom. The track fills the space between the buttons (the whole bar when
// buttons are off), less "inner-margin". The block is placed per axis over the track:
// length T·cover/R (R the range, F = R − cover the free range) when F > 0 and R > 0,
// else T, kept between the minimal bar size and T; offset (T − length)·(position −
// minimum)/F, or 0 when F ≤ 0. A range that is negative or smaller than the cover thus
// gives a block as long as the track at offset 0, and a track too small for the buttons
// has length 0, never a negative one.
//
// Events: "OnScroll" (values "Info" with "ScrollTo": x and y) when the position is set,
// "OnResize" when the bar's size changes; the adjective "Scrolling" while the block is
// dragged with the first button.

#include "gui/surfaces/IEventCallback.h"
#include "gui/surfaces/Surface.h"

namespace Skein::Surfaces
{

class Active;

class ScrollBar : public Surface, public IEventCallback
{
public:
    struct Pair
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        friend bool operator==(const Pair&, const Pair&) = default;
    };

    explicit ScrollBar(Surface* parent, std::u16string_view name = {},
                       std::u16string_view className = {});
    ~ScrollBar() override;

    std::u16string_view TypeName() const override { return u"ScrollBar"; }
    bool SetProperty(std::u16string_view propertyName, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition = nullptr) override;
    void LoadOption(const Korvane::IO::XmlNode& option) override;
    void Resized() override;
    void OnGuiEvent(Surface* sender, std::u16string_view type,
                    Korvane::Collections::KeyValues* values) override;

    void SetPanMinimum(Pair value);
    void SetPanMaximum(Pair value);
    void SetPanCover(Pair value);
    // Clamps, places the block and fires "OnScroll".
    void SetPosition(Pair value);
    void ScrollBy(std::int32_t dx, std::int32_t dy);
    void SetStep(std::int32_t value) { step = value; }
    void SetButtonsShown(bool shown);

    Pair GetPosition() const { return position; }
    Pair GetPanMinimum() const { return minimum; }
    Pair GetPanMaximum() const { return maximum; }
    Pair GetPanCover() const { return cover; }
    std::int32_t GetStep() const { return step; }
    Surface* GetScrollArea() const { return area; }
    Active* GetScrollBlock() const { return block; }
    Active* GetButton(std::u16string_view name) const;

private:
    void Arrange();
    void PlaceBlock();
    // Block length and offset on one axis for a track of `track` pixels.
    void Axis(std::int32_t track, std::int32_t low, std::int32_t high, std::int32_t covered,
              std::int32_t at, std::int32_t& length, std::int32_t& offset) const;

    Active* left;
    Active* right;
    Active* top;
    Active* bottom;
    Surface* area;
    Active* block;
    std::int32_t buttonSize = 10;
    std::int32_t minimalBarSize = 10;
    std::int32_t step = 20;
    bool buttonsShown = true;
    Drawing::Sides innerMargin;
    Pair minimum{0, 0};
    Pair maximum{100, 0};
    Pair cover{25, 25};
    Pair position{0, 0};
    Pair dragOffset;
    bool dragging = false;
};

} // namespace Skein::Surfaces
