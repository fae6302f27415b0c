/*
 * Maps the world's loading values to which bars show, their positions and the loading text.
 */
#include "toolbox/entities/base/ui/OverlayBars.h"

#include <algorithm>
#include <cmath>

namespace Toolbox::Entities::Base::UI
{

namespace
{

std::int32_t Position(float share)
{
    return std::int32_t(std::lround(std::clamp(share, 0.0f, 1.0f) * float(OverlayBars::Range)));
}

} // namespace

OverlayBars OverlayBars::Read(float loading, float preloading)
{
    OverlayBars bars;
    if (loading >= 0.0f)
    {
        bars.loadingShown = true;
        bars.loadingPosition = Position(loading);
    }
    else if (loading >= -2.0f)
    {
        bars.loadingShown = true;
        bars.loadingPosition = Position(loading + 2.0f);
        bars.loadingText = UnloadingText;
    }
    if (preloading >= 0.0f)
    {
        bars.preloadShown = true;
        bars.preloadPosition = Position(preloading);
    }
    return bars;
}

} // namespace Toolbox::Entities::Base::UI
