/*
 * Shows progress as a child surface named "Block" whose width follows where `current` lies between
 * `minimum` and `maximum`. Each setter, option load, "inner-margin" change and resize calls
 * PlaceBlock, which recomputes the block's place from the bar's own place.
 */
#include "gui/surfaces/widgets/ProgressBar.h"

#include "core/strings/Numerals.h"
#include "gui/drawing/Colour.h"
#include "io/XmlNode.h"

#include <algorithm>

namespace Skein::Surfaces
{

ProgressBar::ProgressBar(Surface* parent, std::u16string_view name, std::u16string_view className)
    : Surface(parent, name, className), block(new Surface(this, u"Block"))
{
    PlaceBlock();
}

bool ProgressBar::SetProperty(std::u16string_view propertyName, std::u16string_view value,
                              const Korvane::Collections::KeyValues* transition)
{
    if (propertyName == u"inner-margin")
    {
        innerMargin = Drawing::ParseShorthand(value);
        PlaceBlock();
        return true;
    }
    return Surface::SetProperty(propertyName, value, transition);
}

void ProgressBar::LoadOption(const Korvane::IO::XmlNode& option)
{
    if (option.GetName() != u"ProgressBar")
    {
        Surface::LoadOption(option);
        return;
    }
    auto read = [&](std::u16string_view attribute, std::int32_t fallback)
    {
        const auto* value = option.GetAttributeView(attribute);
        // Missing attributes keep the existing value.
        return value ? std::int32_t(Korvane::Strings::ParseNumeral(*value)) : fallback;
    };
    minimum = read(u"ProgressMin", minimum);
    maximum = read(u"ProgressMax", maximum);
    current = read(u"ProgressCur", current);
    PlaceBlock();
}

void ProgressBar::Resized()
{
    PlaceBlock();
    // "OnResize" is fired only when someone listens for it.
    if (HasListener(u"OnResize"))
        Fire(u"OnResize", nullptr);
}

void ProgressBar::SetMinimum(std::int32_t value)
{
    minimum = value;
    PlaceBlock();
}

void ProgressBar::SetMaximum(std::int32_t value)
{
    maximum = value;
    PlaceBlock();
}

void ProgressBar::SetCurrent(std::int32_t value)
{
    current = value;
    PlaceBlock();
}

void ProgressBar::AddToCurrent(std::int32_t amount)
{
    // The sum is computed in 64 bits and clamped, so adding never wraps around.
    SetCurrent(std::int32_t(
        std::clamp<std::int64_t>(std::int64_t(current) + amount, INT32_MIN, INT32_MAX)));
}

void ProgressBar::PlaceBlock()
{
    Drawing::Rect place = GetPlace();
    // At or below the minimum there is no block, so an empty bar shows nothing.
    if (current <= minimum || place.width < 0)
    {
        block->Hide();
        return;
    }
    std::int64_t full = std::max(place.width - innerMargin.left, 0);
    std::int64_t range = std::int64_t(maximum) - minimum;
    // Example: minimum 0, maximum 200, current 50 and 100 usable pixels give 25; values above the
    // maximum are capped at full width, and a range of zero or less fills the whole width.
    std::int64_t filled =
        range > 0 ? std::min(full, (std::int64_t(current) - minimum) * full / range) : full;
    block->SetPixelPlace(innerMargin.left, innerMargin.top, std::int32_t(filled),
                         std::max(place.height - innerMargin.top - innerMargin.bottom, 0));
    block->Show();
}

} // namespace Skein::Surfaces
