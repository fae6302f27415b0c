#pragma once
// Time and sleeping with the semantics the engine expects: TimeGetTime() counts
// milliseconds since the program started (the engine clock of core/Clock.h, so task
// stamps and frame times agree), and Sleep(0) gives up the rest of the time slice.

#include <cstdint>

namespace Korvane::OS
{

std::uint32_t TimeGetTime();
void Sleep(std::uint32_t milliseconds);

} // namespace Korvane::OS
