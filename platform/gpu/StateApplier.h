#pragma once
// Writes the parts of a StateBlock that GL keeps as fixed state (depth, culling, fill,
// blending, write masks; the sampler's filters and addressing) into the current context.
// The rest of the fixed-function pipeline lives in the generated programs.

#include "platform/gpu/States.h"

#include <cstdint>

namespace Korvane::GPU
{

class StateBlock;

// How a sampler filters, as chosen from its states and what the device offers.
struct SamplerFilters
{
    bool minifyLinear = false;
    bool magnifyLinear = false;
    TextureFilter mip = TextureFilter::None; // None (no mip maps), Point or Linear
    std::uint32_t anisotropy = 1;            // 1: none

    bool operator==(const SamplerFilters&) const = default;
};

class StateApplier
{
public:
    // Without alpha in the back buffer, alpha writes stay off so that destination alpha
    // keeps reading as 1.
    static void ApplyRaster(const StateBlock& states, bool backBufferHasAlpha);
    // The filters for the given sampler states. Anisotropic filtering samples linearly
    // within and (with a linear mip filter) between mip levels, plus the requested
    // anisotropy clamped to `maxAnisotropy`, the device's largest: on a device without
    // anisotropy (1, as a software rasteriser reports) it is plain trilinear filtering.
    // The pyramidal, gaussian and convolution filters filter linearly.
    static SamplerFilters ChooseFilters(TextureFilter minify, TextureFilter magnify, TextureFilter mip,
                                        std::uint32_t requestedAnisotropy, std::uint32_t maxAnisotropy);
    static void ApplySampler(const StateBlock& states, std::uint32_t sampler, std::uint32_t maxAnisotropy);

    // An ARGB word as red, green, blue, alpha floats.
    static void ToFloats(std::uint32_t argb, float* rgba);
};

} // namespace Korvane::GPU
