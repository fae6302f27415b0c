#include "core/Random.h"

#include <atomic>
#include <cstdint>

namespace Korvane::Core
{

namespace
{

// The classic linear congruential generator of the C run-time library, whose upper
// bits give the 15-bit values the engine's formulas were tuned with. The state is one
// atomic word, advanced by compare-and-swap so that concurrent callers never lose or
// repeat a step. Unseeded, it starts from 1 like the C library.
std::atomic<std::uint32_t> state{1};

constexpr std::uint32_t Advance(std::uint32_t value)
{
    return value * 214013u + 2531011u;
}

} // namespace

void SeedRandom(unsigned int seed)
{
    state.store(seed, std::memory_order_relaxed);
}

int Random()
{
    std::uint32_t current = state.load(std::memory_order_relaxed);
    std::uint32_t next = Advance(current);
    while (!state.compare_exchange_weak(current, next, std::memory_order_relaxed))
        next = Advance(current);
    return int((next >> 16) & RandomMax);
}

} // namespace Korvane::Core
