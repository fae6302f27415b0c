#pragma once
// The loading overlay's surfaces, built in code inside the overlay's carrier: two bar
// elements, each a panel holding a sign (a label) and a progress bar on 0..1000.
//
//   "LoadingBar"  class "LoadingBarElement LoadingBar"   bottom centre
//     "LoadingSign"      class "LoadingBarElement LoadingBarSign"
//     "LoadingProgress"  progress bar
//   "PreloadBar"  class "LoadingBarElement PreloadBar"   above it
//     "PreloadSign"      class "LoadingBarElement LoadingBarSign"
//     "PreloadProgress"  progress bar
//
// The places given here are defaults: a style sheet's "position", "dimensions" or
// "area" for these classes replaces them. Both elements start hidden. Used on the
// desktop's update thread only.

#include "toolbox/entities/base/ui/OverlayBars.h"

namespace Skein::Surfaces
{
class Label;
class ProgressBar;
class Surface;
} // namespace Skein::Surfaces

namespace Toolbox::Entities::Base::UI
{

class OverlayWidgets
{
public:
    // Builds the surfaces inside `carrier` (which owns them).
    explicit OverlayWidgets(Skein::Surfaces::Surface* carrier);

    // Shows, hides and moves the bars as `bars` says; an element is shown or hidden only
    // when that changes, so its fade runs once.
    void Apply(const OverlayBars& bars);

    Skein::Surfaces::Surface* GetLoadingElement() const { return loadingElement; }
    Skein::Surfaces::Label* GetLoadingSign() const { return loadingSign; }
    Skein::Surfaces::ProgressBar* GetLoadingProgress() const { return loadingProgress; }
    Skein::Surfaces::Surface* GetPreloadElement() const { return preloadElement; }
    Skein::Surfaces::Label* GetPreloadSign() const { return preloadSign; }
    Skein::Surfaces::ProgressBar* GetPreloadProgress() const { return preloadProgress; }

private:
    Skein::Surfaces::Surface* loadingElement;
    Skein::Surfaces::Label* loadingSign;
    Skein::Surfaces::ProgressBar* loadingProgress;
    Skein::Surfaces::Surface* preloadElement;
    Skein::Surfaces::Label* preloadSign;
    Skein::Surfaces::ProgressBar* preloadProgress;
    // What was last applied (Show and Hide fade, so the surfaces' own state lags).
    bool loadingShown = false;
    bool preloadShown = false;
};

} // namespace Toolbox::Entities::Base::UI
