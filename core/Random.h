#pragma once
// The engine's random numbers: the 15-bit generator its formulas assume (values are
// divided by RandomMax to land in [0, 1]). One generator per process, seeded by the
// engine root at construction; safe to call from any thread.

namespace Korvane::Core
{

constexpr int RandomMax = 32767;

void SeedRandom(unsigned int seed);
int Random(); // 0 .. RandomMax inclusive

} // namespace Korvane::Core
