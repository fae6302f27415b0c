#pragma once
// The part of the device state that decides which generated program draws: how the
// vertex colour is formed (lighting, colour vertex, material sources), how texture stage
// 0 combines texture and colour, and the alpha test. Two states that draw the same
// pixels give the same key (states without effect are folded to one value), so the
// cache holds one program per visible combination, not per combination of settings.

#include "platform/gpu/States.h"

#include <cstdint>

namespace Korvane::GPU
{

class StateBlock;

struct PipelineKey
{
    bool lighting = false;
    // With lighting on: whether each material colour comes from the vertex's diffuse
    // colour (true) or from the material (false).
    bool diffuseFromVertex = false;
    bool ambientFromVertex = false;
    bool emissiveFromVertex = false;
    // Without lighting: the vertex has a diffuse colour (otherwise it is opaque white).
    bool vertexColour = false;
    TextureOperation colourOperation = TextureOperation::Modulate;
    TextureArgument colourArgument1 = TextureArgument::Texture;
    TextureArgument colourArgument2 = TextureArgument::Diffuse;
    TextureOperation alphaOperation = TextureOperation::SelectArgument1;
    TextureArgument alphaArgument1 = TextureArgument::Texture;
    TextureArgument alphaArgument2 = TextureArgument::Diffuse;
    Comparison alphaTest = Comparison::Always; // Always when the alpha test is off

    // The key of a state block drawing vertices with or without a diffuse colour.
    static PipelineKey From(const StateBlock& states, bool declarationHasColour);

    std::uint64_t Packed() const;
    bool operator==(const PipelineKey& other) const { return Packed() == other.Packed(); }
};

} // namespace Korvane::GPU
