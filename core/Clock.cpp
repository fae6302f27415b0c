#include "core/Clock.h"

#include <chrono>

namespace Korvane::Core
{

namespace
{
// The first caller fixes the zero; the namespace-scope read below makes that happen
// during static initialisation, and the function-local static keeps a caller from
// another translation unit's static initialisation safe from the order of the two.
std::chrono::steady_clock::time_point ProgramStart()
{
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}

const std::chrono::steady_clock::time_point fixedAtStaticInitialisation = ProgramStart();
} // namespace

std::uint32_t MillisecondsSinceStart()
{
    auto elapsed = std::chrono::steady_clock::now() - ProgramStart();
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

} // namespace Korvane::Core
