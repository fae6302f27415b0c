#pragma once
// The device's pipeline state as the engine sets it: render states, the one sampler and
// texture stage the layer offers, transforms, the material. Every value is checked when
// it is set (an unknown state or value is an invalid call and changes nothing), starts
// at the original API's default, and is marked changed in one of a few groups so that
// the device applies to GL only what changed since the last draw.

#include "platform/gpu/Result.h"
#include "platform/gpu/States.h"
#include "platform/gpu/Types.h"

#include <array>
#include <cstdint>

namespace Korvane::GPU
{

class StateBlock
{
public:
    // Groups of state that the device applies together.
    enum Change : std::uint32_t
    {
        RasterChanged = 1,   // culling, fill, depth, blending, colour mask
        ProgramChanged = 2,  // anything that selects another generated program
        UniformsChanged = 4, // transforms, material, ambient, alpha reference, factor
        SamplerChanged = 8,  // filters, addressing, anisotropy
        AllChanged = 15,
    };

    // Defaults; depth testing starts on only when the device has a depth buffer.
    explicit StateBlock(bool hasDepthBuffer = true);

    // Back to the defaults, as a device reset does; everything is marked changed.
    void ResetToDefaults(bool hasDepthBuffer);

    Result SetRenderState(RenderState state, std::uint32_t value);
    std::uint32_t GetRenderState(RenderState state) const; // 0 for a state not offered

    Result SetSamplerState(SamplerState state, std::uint32_t value);
    std::uint32_t GetSamplerState(SamplerState state) const;

    Result SetTextureStageState(TextureStageState state, std::uint32_t value);
    std::uint32_t GetTextureStageState(TextureStageState state) const;

    Result SetTransform(TransformType type, const Matrix& matrix);
    const Matrix& GetTransform(TransformType type) const; // identity for an unknown type

    void SetMaterial(const Material& material);
    const Material& GetMaterial() const { return material; }

    // world × view × projection, recomputed when one of them changed.
    const Matrix& CombinedTransform() const;

    std::uint32_t Changes() const { return changes; }
    void ClearChanges() { changes = 0; }
    void MarkChanged(std::uint32_t group) { changes |= group; }

    static bool IsKnownState(RenderState state);
    static bool IsValidValue(RenderState state, std::uint32_t value);
    static bool IsValidValue(SamplerState state, std::uint32_t value);
    static bool IsValidValue(TextureStageState state, std::uint32_t value);

private:
    static constexpr std::size_t RenderStateSlots = 210;
    static constexpr std::size_t SamplerStateSlots = 11;
    static constexpr std::size_t StageStateSlots = 7;

    std::array<std::uint32_t, RenderStateSlots> renderStates{};
    std::array<std::uint32_t, SamplerStateSlots> samplerStates{};
    std::array<std::uint32_t, StageStateSlots> stageStates{};
    Matrix world;
    Matrix view;
    Matrix projection;
    Material material;
    mutable Matrix combined;
    mutable bool combinedStale = true;
    std::uint32_t changes = AllChanged;
};

} // namespace Korvane::GPU
