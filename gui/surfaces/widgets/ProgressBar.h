#pragma once
// A progress bar (layout type "ProgressBar"): the filled part is the child surface
// "Block", so a style sheet gives it its look ("#Block" inside "ProgressBar").
//
// Minimum 0, maximum 100 and current 0 by default (option element "ProgressBar" with
// "ProgressMin", "ProgressMax", "ProgressCur"). The block is hidden while current is at or
// below the minimum; otherwise its left edge is at the left inner margin, its top and
// bottom at the top and bottom inner margins, and its width
// (current − minimum) × (bar width − left margin) / (maximum − minimum), truncated, and
// never more than that full width. A bar whose maximum is not above its minimum shows the
// full block for any current above the minimum. "OnResize" is fired when the bar's size
// changes.

#include "gui/surfaces/Surface.h"

namespace Skein::Surfaces
{

class ProgressBar : public Surface
{
public:
    explicit ProgressBar(Surface* parent, std::u16string_view name = {},
                         std::u16string_view className = {});

    std::u16string_view TypeName() const override { return u"ProgressBar"; }
    bool SetProperty(std::u16string_view propertyName, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition = nullptr) override;
    void LoadOption(const Korvane::IO::XmlNode& option) override;
    void Resized() override;

    void SetMinimum(std::int32_t value);
    void SetMaximum(std::int32_t value);
    void SetCurrent(std::int32_t value);
    void AddToCurrent(std::int32_t amount);
    std::int32_t GetMinimum() const { return minimum; }
    std::int32_t GetMaximum() const { return maximum; }
    std::int32_t GetCurrent() const { return current; }
    Surface* GetBlock() const { return block; }

private:
    void PlaceBlock();

    Surface* block;
    std::int32_t minimum = 0;
    std::int32_t maximum = 100;
    std::int32_t current = 0;
    Drawing::Sides innerMargin;
};

} // namespace Skein::Surfaces
