#pragma once
// What the loading overlay shows for the world's values "L" and "P" (see
// world/LoadingOverlayValues.h): the loading bar, reading "Loading" or "Unloading", and
// the preload bar, both with positions on 0..1000.
//
//   L ≥ 0        loading bar at L × 1000, "#Menu/Main/PoliteLoading"
//   -2 ≤ L < 0   loading bar at (L + 2) × 1000, "#Menu/Main/PoliteUnloading"
//   L < -2       no loading bar
//   P ≥ 0        preload bar at P × 1000, "#Menu/Main/PolitePreloading"; P < 0: none

#include <cstdint>
#include <string_view>

namespace Toolbox::Entities::Base::UI
{

struct OverlayBars
{
    static constexpr std::int32_t Range = 1000;
    static constexpr std::u16string_view LoadingText = u"#Menu/Main/PoliteLoading";
    static constexpr std::u16string_view UnloadingText = u"#Menu/Main/PoliteUnloading";
    static constexpr std::u16string_view PreloadingText = u"#Menu/Main/PolitePreloading";

    bool loadingShown = false;
    std::int32_t loadingPosition = 0;
    std::u16string_view loadingText = LoadingText;
    bool preloadShown = false;
    std::int32_t preloadPosition = 0;

    // Values outside their ranges land on the nearest end of the bar; a value that is not
    // a number hides its bar.
    static OverlayBars Read(float loading, float preloading);

    bool operator==(const OverlayBars&) const = default;
};

} // namespace Toolbox::Entities::Base::UI
