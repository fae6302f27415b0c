#pragma once
// The cursor display count: each ShowCursor(true) adds one, each ShowCursor(false) takes
// one away, and the cursor is visible while the count is zero or more (it starts at 0).
// Code that hides the cursor and shows it again thus nests correctly.

#include <cstdint>

namespace Korvane::OS
{

// Changes the count, applies it to the screen and returns the new count.
std::int32_t ShowCursor(bool show);
std::int32_t CursorDisplayCount();

} // namespace Korvane::OS
