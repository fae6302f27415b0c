/*
 * Builds the two loading-bar elements inside the overlay's carrier and updates them from an
 * OverlayBars reading. Each element is a surface holding a label above a progress bar whose
 * maximum is OverlayBars::Range. Both elements start hidden. Apply sets the bar positions and
 * calls Show, Hide and SetText only when a change calls for it.
 */
#include "toolbox/entities/base/ui/OverlayWidgets.h"

#include "gui/surfaces/Layout.h"
#include "gui/surfaces/Surface.h"
#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/ProgressBar.h"

namespace Toolbox::Entities::Base::UI
{

using Skein::Surfaces::LayoutEntry;
using Skein::Surfaces::LayoutSpecification;

namespace
{

constexpr std::int32_t ElementWidth = 420;
constexpr std::int32_t ElementHeight = 52;
// The loading element's bottom edge sits 48 pixels up, and the preload element stacks above it at
// 48 + 52 + 8 = 108.
constexpr std::int32_t BottomMargin = 48;
constexpr std::int32_t SignHeight = 24;
constexpr std::int32_t BarHeight = 14;

// A bar element centred at `bottom` pixels above the carrier's bottom edge.
LayoutSpecification ElementPlace(std::int32_t bottom)
{
    LayoutSpecification place;
    place.left = LayoutEntry::Auto();
    place.right = LayoutEntry::Auto();
    place.width = LayoutEntry::Pixel(ElementWidth);
    place.top = LayoutEntry::Auto();
    place.bottom = LayoutEntry::Pixel(bottom);
    place.height = LayoutEntry::Pixel(ElementHeight);
    return place;
}

// Full width of the element, `top` pixels down, `height` high.
LayoutSpecification RowPlace(std::int32_t top, std::int32_t height)
{
    LayoutSpecification place;
    // Insetting 8 pixels from each side of a 420-wide element leaves rows 404 wide.
    place.left = LayoutEntry::Pixel(8);
    place.right = LayoutEntry::Pixel(8);
    place.width = LayoutEntry::Auto();
    place.top = LayoutEntry::Pixel(top);
    place.bottom = LayoutEntry::Auto();
    place.height = LayoutEntry::Pixel(height);
    return place;
}

// Made, placed, then styled: the style sheet's places win over the defaults. A hidden
// surface is hidden before its style can give it a fade-out, so it never shows.
template <typename Type>
Type* Make(Skein::Surfaces::Surface* parent, std::u16string_view name, std::u16string_view className,
           const LayoutSpecification& place, bool hidden = false)
{
    auto* made = new Type(parent, name, className);
    made->SetLayout(place);
    if (hidden)
        made->Hide();
    made->Restyle();
    return made;
}

void SetShown(Skein::Surfaces::Surface& surface, bool& current, bool wanted)
{
    // `current` stands for the surface's visibility, so repeated frames with the same answer make
    // no Show or Hide calls.
    if (wanted == current)
        return;
    current = wanted;
    if (wanted)
        surface.Show();
    else
        surface.Hide();
}

} // namespace

OverlayWidgets::OverlayWidgets(Skein::Surfaces::Surface* carrier)
{
    // Both elements carry the shared LoadingBarElement class as well as their own, so the style
    // sheet can address them together or apart.
    loadingElement = Make<Skein::Surfaces::Surface>(carrier, u"LoadingBar", u"LoadingBarElement LoadingBar",
                                                    ElementPlace(BottomMargin), true);
    loadingSign = Make<Skein::Surfaces::Label>(loadingElement, u"LoadingSign", u"LoadingBarElement LoadingBarSign",
                                               RowPlace(4, SignHeight));
    loadingSign->SetText(OverlayBars::LoadingText);
    // The bar row starts at 8 + 24 = 32, below the sign's rows 4 to 28, and ends at 46 inside the
    // 52-pixel element. It gets no class of its own.
    loadingProgress = Make<Skein::Surfaces::ProgressBar>(loadingElement, u"LoadingProgress", u"",
                                                         RowPlace(8 + SignHeight, BarHeight));
    loadingProgress->SetMaximum(OverlayBars::Range);

    preloadElement = Make<Skein::Surfaces::Surface>(carrier, u"PreloadBar", u"LoadingBarElement PreloadBar",
                                                    ElementPlace(BottomMargin + ElementHeight + 8), true);
    preloadSign = Make<Skein::Surfaces::Label>(preloadElement, u"PreloadSign", u"LoadingBarElement LoadingBarSign",
                                               RowPlace(4, SignHeight));
    preloadSign->SetText(OverlayBars::PreloadingText);
    preloadProgress = Make<Skein::Surfaces::ProgressBar>(preloadElement, u"PreloadProgress", u"",
                                                         RowPlace(8 + SignHeight, BarHeight));
    preloadProgress->SetMaximum(OverlayBars::Range);
}

void OverlayWidgets::Apply(const OverlayBars& bars)
{
    SetShown(*loadingElement, loadingShown, bars.loadingShown);
    // A hidden bar is not updated, so it keeps its last position and text until it is shown again.
    if (bars.loadingShown)
    {
        loadingProgress->SetCurrent(bars.loadingPosition);
        // The text is compared first so that a steady reading does not reset the label every
        // frame.
        if (loadingSign->GetText() != bars.loadingText)
            loadingSign->SetText(bars.loadingText);
    }
    SetShown(*preloadElement, preloadShown, bars.preloadShown);
    if (bars.preloadShown)
        preloadProgress->SetCurrent(bars.preloadPosition);
}

} // namespace Toolbox::Entities::Base::UI
