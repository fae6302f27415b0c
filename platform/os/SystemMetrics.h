#pragma once
// Screen metrics by the index the engine asks for (the size of the primary screen).
// Without a display every metric is 0.

#include <cstdint>

namespace Korvane::OS
{

inline constexpr std::int32_t SM_CXSCREEN = 0;
inline constexpr std::int32_t SM_CYSCREEN = 1;

std::int32_t GetSystemMetrics(std::int32_t index);

} // namespace Korvane::OS
