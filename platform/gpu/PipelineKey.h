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

    // The key of a state block drawing vertices with or without a diffuse colour, with
    // or without a texture bound to stage 0. An operation that reads the texture while
    // none is bound passes the diffuse colour on (the stage acts as disabled), which is
    // what lets untextured geometry keep its vertex colours and vertex alpha under the
    // default stage states.
    static PipelineKey From(const StateBlock& states, bool declarationHasColour, bool textureBound);

    std::uint64_t Packed() const;
    bool operator==(const PipelineKey& other) const { return Packed() == other.Packed(); }
};

} // namespace Korvane::GPU
