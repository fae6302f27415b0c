#pragma once
// Writes the parts of a StateBlock that GL keeps as fixed state (depth, culling, fill,
// blending, write masks; the sampler's filters and addressing) into the current context.
// The rest of the fixed-function pipeline lives in the generated programs.

#include <cstdint>

namespace Korvane::GPU
{

class StateBlock;

class StateApplier
{
public:
    // Without alpha in the back buffer, alpha writes stay off so that destination alpha
    // keeps reading as 1.
    static void ApplyRaster(const StateBlock& states, bool backBufferHasAlpha);
    // Anisotropy is clamped to `maxAnisotropy`, the driver's largest (1: not offered).
    static void ApplySampler(const StateBlock& states, std::uint32_t sampler, float maxAnisotropy);

    // An ARGB word as red, green, blue, alpha floats.
    static void ToFloats(std::uint32_t argb, float* rgba);
};

} // namespace Korvane::GPU
