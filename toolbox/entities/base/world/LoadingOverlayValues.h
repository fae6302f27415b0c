#pragma once
// The world's side of the loading overlay: the values "L" (loading bar), "P" (preload
// bar) and "NoScenes" in a SharedKeyValues block that the overlay menu reads each GUI
// frame under the block's lock.
//
//   "L" ≥ 0        loading bar at L × 1000 ("#Menu/Main/PoliteLoading")
//   -2 ≤ "L" < 0   unloading bar at (L + 2) × 1000 ("#Menu/Main/PoliteUnloading")
//   "L" < -2       no loading bar
//   "P" ≥ 0        preload bar at P × 1000; "P" < 0: none

#include "toolbox/entities/base/world/SharedKeyValues.h"

namespace Toolbox::Entities::Base
{

class LoadingOverlayValues
{
public:
    static constexpr float HiddenLoading = -3.0f;
    static constexpr float HiddenPreloading = -1.0f;

    LoadingOverlayValues();

    // "L" = value clamped to 0..1, minus 2 when unloading; -3 when not shown. A value
    // that is not a number (0 ÷ 0 progress) counts as 0.
    void SetLoading(bool show, float value, bool unloading);
    // "P" = value, or -1 when not shown.
    void SetPreloading(bool show, float value);
    void SetNoScenes(bool noScenes);

    float GetLoading();
    float GetPreloading();
    bool GetNoScenes();

    // Another handle on the block, for the overlay menu.
    SharedKeyValues::Handle GetShared() const { return shared; }

private:
    SharedKeyValues::Handle shared;
};

} // namespace Toolbox::Entities::Base
