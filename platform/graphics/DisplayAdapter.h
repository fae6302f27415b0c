#pragma once
// What the graphical manager learns about each display adapter once, at construction:
// its name (the adapter to use is chosen by it), which multisample types a full-screen
// 32-bit back buffer with alpha supports, its display modes of at least 500 × 500 and
// the capabilities of its hardware device.

#include "platform/gpu/Types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::Graphical
{

struct DisplayMode
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refreshRate = 0;
};

struct DisplayAdapter
{
    std::uint32_t index = 0; // the adapter ordinal
    std::u16string name;
    // Entry n: multisample type n is supported (entry 1 is always false).
    std::array<bool, 17> multisampleSupport{};
    std::vector<DisplayMode> modes;
    GPU::Capabilities capabilities;
};

} // namespace Korvane::Graphical
