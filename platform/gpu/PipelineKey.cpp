/*
 * Reduces the render states and texture-stage states that shape a fixed-function draw into a small
 * key, then packs that key into one integer. From() folds states that cannot change the output to
 * one canonical value. Current becomes Diffuse, unread arguments become Diffuse, and texture reads
 * with no texture bound become a disabled operation. So state sets that draw alike give equal
 * keys.
 */
#include "platform/gpu/PipelineKey.h"

#include "platform/gpu/StateBlock.h"

namespace Korvane::GPU
{

namespace
{

// At stage 0 the current colour is the diffuse colour.
TextureArgument Fold(std::uint32_t argument)
{
    auto folded = static_cast<TextureArgument>(argument);
    return folded == TextureArgument::Current ? TextureArgument::Diffuse : folded;
}

// Arguments an operation does not read are folded to Diffuse.
void FoldUnused(TextureOperation operation, TextureArgument& first, TextureArgument& second)
{
    if (operation == TextureOperation::Disable)
        first = second = TextureArgument::Diffuse;
    else if (operation == TextureOperation::SelectArgument1)
        second = TextureArgument::Diffuse;
    else if (operation == TextureOperation::SelectArgument2)
        first = TextureArgument::Diffuse;
}

} // namespace

PipelineKey PipelineKey::From(const StateBlock& states, bool declarationHasColour,
                              bool textureBound)
{
    PipelineKey key;
    key.lighting = states.GetRenderState(RenderState::Lighting) != 0;
    if (key.lighting)
    {
        // Material sources take the vertex colour only when ColourVertex is on and the declaration
        // has a colour. Even then, each source follows the vertex only if it names Colour1.
        bool colourVertex =
            states.GetRenderState(RenderState::ColourVertex) != 0 && declarationHasColour;
        auto fromVertex = [&](RenderState source)
        {
            return colourVertex && states.GetRenderState(source) ==
                                       static_cast<std::uint32_t>(MaterialColourSource::Colour1);
        };
        key.diffuseFromVertex = fromVertex(RenderState::DiffuseMaterialSource);
        key.ambientFromVertex = fromVertex(RenderState::AmbientMaterialSource);
        key.emissiveFromVertex = fromVertex(RenderState::EmissiveMaterialSource);
    }
    else
    {
        // Without lighting, the vertex colour is used directly whenever present, and the material
        // flags stay false.
        key.vertexColour = declarationHasColour;
    }

    key.colourOperation = static_cast<TextureOperation>(
        states.GetTextureStageState(TextureStageState::ColourOperation));
    key.colourArgument1 = Fold(states.GetTextureStageState(TextureStageState::ColourArgument1));
    key.colourArgument2 = Fold(states.GetTextureStageState(TextureStageState::ColourArgument2));
    key.alphaOperation = static_cast<TextureOperation>(
        states.GetTextureStageState(TextureStageState::AlphaOperation));
    key.alphaArgument1 = Fold(states.GetTextureStageState(TextureStageState::AlphaArgument1));
    key.alphaArgument2 = Fold(states.GetTextureStageState(TextureStageState::AlphaArgument2));
    // A disabled colour operation disables the whole stage, alpha included.
    if (key.colourOperation == TextureOperation::Disable)
        key.alphaOperation = TextureOperation::Disable;
    FoldUnused(key.colourOperation, key.colourArgument1, key.colourArgument2);
    FoldUnused(key.alphaOperation, key.alphaArgument1, key.alphaArgument2);
    // With no texture, an operation reading Texture is disabled, and folding runs again so its
    // arguments become Diffuse too. For example, any colour operation on (Texture, Diffuse) ends
    // as Disable with (Diffuse, Diffuse).
    if (!textureBound)
    {
        auto readsTexture = [](TextureArgument first, TextureArgument second)
        { return first == TextureArgument::Texture || second == TextureArgument::Texture; };
        if (readsTexture(key.colourArgument1, key.colourArgument2))
            key.colourOperation = TextureOperation::Disable;
        if (readsTexture(key.alphaArgument1, key.alphaArgument2))
            key.alphaOperation = TextureOperation::Disable;
        FoldUnused(key.colourOperation, key.colourArgument1, key.colourArgument2);
        FoldUnused(key.alphaOperation, key.alphaArgument1, key.alphaArgument2);
    }

    // alphaTest keeps its default while testing is off, so the alpha function state has no effect
    // on the key.
    if (states.GetRenderState(RenderState::AlphaTestEnable) != 0)
        key.alphaTest = static_cast<Comparison>(states.GetRenderState(RenderState::AlphaFunction));
    return key;
}

// Fields fill from bit 0: five flags in bits 0–4, colour operation 5–8, its arguments 9–11 and
// 12–14, alpha operation 15–18, arguments 19–21 and 22–24, and alpha test 25–28. Each value must
// fit its width or it overlaps the next field.
std::uint64_t PipelineKey::Packed() const
{
    std::uint64_t packed = 0;
    int shift = 0;
    auto put = [&](std::uint64_t value, int bits)
    {
        packed |= value << shift;
        shift += bits;
    };
    put(lighting, 1);
    put(diffuseFromVertex, 1);
    put(ambientFromVertex, 1);
    put(emissiveFromVertex, 1);
    put(vertexColour, 1);
    put(static_cast<std::uint64_t>(colourOperation), 4);
    put(static_cast<std::uint64_t>(colourArgument1), 3);
    put(static_cast<std::uint64_t>(colourArgument2), 3);
    put(static_cast<std::uint64_t>(alphaOperation), 4);
    put(static_cast<std::uint64_t>(alphaArgument1), 3);
    put(static_cast<std::uint64_t>(alphaArgument2), 3);
    put(static_cast<std::uint64_t>(alphaTest), 4);
    return packed;
}

} // namespace Korvane::GPU
