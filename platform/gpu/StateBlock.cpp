/*
 * Holds the device's render, sampler and texture stage states as raw 32-bit words in arrays
 * indexed by enumerator value, plus the three transforms and the material. Every setter validates
 * first and returns InvalidCall without touching anything on a bad state or value. Otherwise it
 * stores the value and ORs a change group into `changes` only when the stored word differs. The
 * groups tell what must be applied again: raster state, program key, uniforms or sampler. The
 * combined transform is computed on request and cached until a transform changes.
 */
#include "platform/gpu/StateBlock.h"

namespace Korvane::GPU
{

namespace
{

constexpr std::uint32_t Index(RenderState state)
{
    return static_cast<std::uint32_t>(state);
}

// Inclusive at both ends: InRange(3, 1, 3) is true.
bool InRange(std::uint32_t value, std::uint32_t first, std::uint32_t last)
{
    return value >= first && value <= last;
}

// The group a render state's changes fall into; 0 for a state not offered.
std::uint32_t GroupOf(RenderState state)
{
    // The raster group holds exactly the states ApplyRaster reads, and the program group the
    // states that pick the generated program. AlphaReference and TextureFactor mark only uniforms,
    // as the generated program reads alphaReference and textureFactor as uniforms, not as part of
    // its text.
    switch (state)
    {
    case RenderState::ZEnable:
    case RenderState::FillMode:
    case RenderState::ZWriteEnable:
    case RenderState::SourceBlend:
    case RenderState::DestinationBlend:
    case RenderState::CullMode:
    case RenderState::ZFunction:
    case RenderState::AlphaBlendEnable:
    case RenderState::ColourWriteEnable:
    case RenderState::BlendOperation:
    case RenderState::SeparateAlphaBlendEnable:
    case RenderState::SourceBlendAlpha:
    case RenderState::DestinationBlendAlpha:
    case RenderState::BlendOperationAlpha:
        return StateBlock::RasterChanged;
    case RenderState::AlphaTestEnable:
    case RenderState::AlphaFunction:
    case RenderState::Lighting:
    case RenderState::ColourVertex:
    case RenderState::DiffuseMaterialSource:
    case RenderState::SpecularMaterialSource:
    case RenderState::AmbientMaterialSource:
    case RenderState::EmissiveMaterialSource:
        return StateBlock::ProgramChanged;
    case RenderState::AlphaReference:
    case RenderState::TextureFactor:
    case RenderState::Ambient:
        return StateBlock::UniformsChanged;
    }
    // An enumerator not listed, or a value cast from outside the enum, has no group; IsKnownState
    // and GetRenderState rely on this 0.
    return 0;
}

} // namespace

StateBlock::StateBlock(bool hasDepthBuffer)
{
    ResetToDefaults(hasDepthBuffer);
}

void StateBlock::ResetToDefaults(bool hasDepthBuffer)
{
    // Filling with 0 first means any slot not named below reads 0.
    renderStates.fill(0);
    // Without a depth buffer, depth testing starts off.
    renderStates[Index(RenderState::ZEnable)] = hasDepthBuffer ? 1 : 0;
    renderStates[Index(RenderState::FillMode)] = static_cast<std::uint32_t>(FillMode::Solid);
    renderStates[Index(RenderState::ZWriteEnable)] = 1;
    renderStates[Index(RenderState::AlphaTestEnable)] = 0;
    renderStates[Index(RenderState::SourceBlend)] = static_cast<std::uint32_t>(BlendFactor::One);
    renderStates[Index(RenderState::DestinationBlend)] =
        static_cast<std::uint32_t>(BlendFactor::Zero);
    renderStates[Index(RenderState::CullMode)] =
        static_cast<std::uint32_t>(CullMode::CounterClockwise);
    renderStates[Index(RenderState::ZFunction)] = static_cast<std::uint32_t>(Comparison::LessEqual);
    renderStates[Index(RenderState::AlphaReference)] = 0;
    renderStates[Index(RenderState::AlphaFunction)] =
        static_cast<std::uint32_t>(Comparison::Always);
    renderStates[Index(RenderState::AlphaBlendEnable)] = 0;
    // Opaque white as an ARGB word.
    renderStates[Index(RenderState::TextureFactor)] = 0xFFFFFFFF;
    // Lighting and ColourVertex start on, with diffuse taken from Colour1 and ambient and emissive
    // from the material.
    renderStates[Index(RenderState::Lighting)] = 1;
    renderStates[Index(RenderState::Ambient)] = 0;
    renderStates[Index(RenderState::ColourVertex)] = 1;
    renderStates[Index(RenderState::DiffuseMaterialSource)] =
        static_cast<std::uint32_t>(MaterialColourSource::Colour1);
    renderStates[Index(RenderState::SpecularMaterialSource)] =
        static_cast<std::uint32_t>(MaterialColourSource::Colour2);
    renderStates[Index(RenderState::AmbientMaterialSource)] =
        static_cast<std::uint32_t>(MaterialColourSource::Material);
    renderStates[Index(RenderState::EmissiveMaterialSource)] =
        static_cast<std::uint32_t>(MaterialColourSource::Material);
    // All four channel bits set: red 1, green 2, blue 4, alpha 8.
    renderStates[Index(RenderState::ColourWriteEnable)] = 0xF;
    renderStates[Index(RenderState::BlendOperation)] =
        static_cast<std::uint32_t>(BlendOperation::Add);
    renderStates[Index(RenderState::SeparateAlphaBlendEnable)] = 0;
    renderStates[Index(RenderState::SourceBlendAlpha)] =
        static_cast<std::uint32_t>(BlendFactor::One);
    renderStates[Index(RenderState::DestinationBlendAlpha)] =
        static_cast<std::uint32_t>(BlendFactor::Zero);
    renderStates[Index(RenderState::BlendOperationAlpha)] =
        static_cast<std::uint32_t>(BlendOperation::Add);

    samplerStates.fill(0);
    samplerStates[static_cast<std::uint32_t>(SamplerState::AddressU)] =
        static_cast<std::uint32_t>(TextureAddress::Wrap);
    samplerStates[static_cast<std::uint32_t>(SamplerState::AddressV)] =
        static_cast<std::uint32_t>(TextureAddress::Wrap);
    samplerStates[static_cast<std::uint32_t>(SamplerState::MagFilter)] =
        static_cast<std::uint32_t>(TextureFilter::Point);
    samplerStates[static_cast<std::uint32_t>(SamplerState::MinFilter)] =
        static_cast<std::uint32_t>(TextureFilter::Point);
    samplerStates[static_cast<std::uint32_t>(SamplerState::MipFilter)] =
        static_cast<std::uint32_t>(TextureFilter::None);
    samplerStates[static_cast<std::uint32_t>(SamplerState::MaxAnisotropy)] = 1;

    stageStates.fill(0);
    // Stage 0 starts by modulating the texture with the current colour for rgb and taking alpha
    // from the texture alone.
    stageStates[static_cast<std::uint32_t>(TextureStageState::ColourOperation)] =
        static_cast<std::uint32_t>(TextureOperation::Modulate);
    stageStates[static_cast<std::uint32_t>(TextureStageState::ColourArgument1)] =
        static_cast<std::uint32_t>(TextureArgument::Texture);
    stageStates[static_cast<std::uint32_t>(TextureStageState::ColourArgument2)] =
        static_cast<std::uint32_t>(TextureArgument::Current);
    stageStates[static_cast<std::uint32_t>(TextureStageState::AlphaOperation)] =
        static_cast<std::uint32_t>(TextureOperation::SelectArgument1);
    stageStates[static_cast<std::uint32_t>(TextureStageState::AlphaArgument1)] =
        static_cast<std::uint32_t>(TextureArgument::Texture);
    stageStates[static_cast<std::uint32_t>(TextureStageState::AlphaArgument2)] =
        static_cast<std::uint32_t>(TextureArgument::Current);

    // With identity world, view and projection the combined transform is the identity too,
    // recomputed on first request because combinedStale is set.
    world = view = projection = Matrix::Identity();
    material = Material{};
    material.diffuse = ColourValue{1.0f, 1.0f, 1.0f, 1.0f};
    combinedStale = true;
    // Every group is marked changed, so the first use after a reset applies all state again,
    // whatever was applied before.
    changes = AllChanged;
}

bool StateBlock::IsKnownState(RenderState state)
{
    return GroupOf(state) != 0;
}

bool StateBlock::IsValidValue(RenderState state, std::uint32_t value)
{
    switch (state)
    {
    case RenderState::ZEnable:
        return value <= 1;
    case RenderState::FillMode:
    case RenderState::CullMode:
        return InRange(value, 1, 3);
    case RenderState::SourceBlend:
    case RenderState::DestinationBlend:
    case RenderState::SourceBlendAlpha:
    case RenderState::DestinationBlendAlpha:
        return InRange(value, 1, 10);
    case RenderState::BlendOperation:
    case RenderState::BlendOperationAlpha:
        return InRange(value, 1, 5);
    case RenderState::ZFunction:
    case RenderState::AlphaFunction:
        return InRange(value, 1, 8);
    case RenderState::AlphaReference:
        // The reference is compared against alpha as a byte, so it cannot exceed 255.
        return value <= 0xFF;
    case RenderState::DiffuseMaterialSource:
    case RenderState::SpecularMaterialSource:
    case RenderState::AmbientMaterialSource:
    case RenderState::EmissiveMaterialSource:
        return value <= 2;
    case RenderState::ColourWriteEnable:
        return value <= 0xF;
    case RenderState::ZWriteEnable:
    case RenderState::AlphaTestEnable:
    case RenderState::AlphaBlendEnable:
    case RenderState::Lighting:
    case RenderState::ColourVertex:
    case RenderState::SeparateAlphaBlendEnable:
    case RenderState::TextureFactor:
    case RenderState::Ambient:
        return true; // flags read any non-zero value as true; colours take any word
    }
    return false;
}

// This also serves as the known-state check for samplers: an unlisted state returns false for
// every value.
bool StateBlock::IsValidValue(SamplerState state, std::uint32_t value)
{
    switch (state)
    {
    case SamplerState::AddressU:
    case SamplerState::AddressV:
        return InRange(value, 1, 4);
    case SamplerState::MagFilter:
    case SamplerState::MinFilter:
        // 6 .. 8 are the pyramidal, gaussian and convolution filters of the original
        // API; drivers without them filter linearly, and so does this layer.
        return InRange(value, 1, 3) || InRange(value, 6, 8);
    case SamplerState::MipFilter:
        return value <= 2;
    case SamplerState::BorderColour:
    case SamplerState::MaxMipLevel:
    case SamplerState::MaxAnisotropy:
        return true;
    }
    return false;
}

bool StateBlock::IsValidValue(TextureStageState state, std::uint32_t value)
{
    switch (state)
    {
    case TextureStageState::ColourOperation:
    case TextureStageState::AlphaOperation:
        return InRange(value, 1, 7);
    case TextureStageState::ColourArgument1:
    case TextureStageState::ColourArgument2:
    case TextureStageState::AlphaArgument1:
    case TextureStageState::AlphaArgument2:
        return value <= 3;
    }
    return false;
}

Result StateBlock::SetRenderState(RenderState state, std::uint32_t value)
{
    // A state with no group is refused before its value is looked at, so unknown states never
    // reach the array.
    if (!IsKnownState(state) || !IsValidValue(state, value))
        return Result::InvalidCall;
    std::uint32_t& slot = renderStates[Index(state)];
    // Storing the same value again marks nothing, so repeated identical sets trigger no
    // re-application; e.g. setting CullMode to its current value leaves `changes` as it was.
    if (slot != value)
    {
        slot = value;
        changes |= GroupOf(state);
    }
    return Result::Ok;
}

std::uint32_t StateBlock::GetRenderState(RenderState state) const
{
    return IsKnownState(state) ? renderStates[Index(state)] : 0;
}

Result StateBlock::SetSamplerState(SamplerState state, std::uint32_t value)
{
    // IsValidValue refuses any state it does not list, which keeps unlisted states out of the
    // array.
    if (!IsValidValue(state, value))
        return Result::InvalidCall;
    std::uint32_t& slot = samplerStates[static_cast<std::uint32_t>(state)];
    if (slot != value)
    {
        slot = value;
        changes |= SamplerChanged;
    }
    return Result::Ok;
}

std::uint32_t StateBlock::GetSamplerState(SamplerState state) const
{
    auto index = static_cast<std::uint32_t>(state);
    // Out-of-range states read as 0, the same value an unset slot holds.
    return index < samplerStates.size() ? samplerStates[index] : 0;
}

Result StateBlock::SetTextureStageState(TextureStageState state, std::uint32_t value)
{
    if (!IsValidValue(state, value))
        return Result::InvalidCall;
    std::uint32_t& slot = stageStates[static_cast<std::uint32_t>(state)];
    if (slot != value)
    {
        slot = value;
        // Stage states are part of the program key, so any change asks for a program lookup rather
        // than a raster or uniform update.
        changes |= ProgramChanged;
    }
    return Result::Ok;
}

std::uint32_t StateBlock::GetTextureStageState(TextureStageState state) const
{
    auto index = static_cast<std::uint32_t>(state);
    return index < stageStates.size() ? stageStates[index] : 0;
}

Result StateBlock::SetTransform(TransformType type, const Matrix& matrix)
{
    switch (type)
    {
    case TransformType::World:
        world = matrix;
        break;
    case TransformType::View:
        view = matrix;
        break;
    case TransformType::Projection:
        projection = matrix;
        break;
    // Any other transform type is refused without marking anything.
    default:
        return Result::InvalidCall;
    }
    // Marked even when the matrix equals the stored one, since matrices are not compared.
    combinedStale = true;
    changes |= UniformsChanged;
    return Result::Ok;
}

const Matrix& StateBlock::GetTransform(TransformType type) const
{
    // Unknown types read as the identity; a function-local static keeps the returned reference
    // valid.
    static const Matrix identity = Matrix::Identity();
    switch (type)
    {
    case TransformType::World:
        return world;
    case TransformType::View:
        return view;
    case TransformType::Projection:
        return projection;
    }
    return identity;
}

void StateBlock::SetMaterial(const Material& newMaterial)
{
    material = newMaterial;
    // Material colours reach the program as uniforms, so only that group is marked.
    changes |= UniformsChanged;
}

// Multiplies in world, view, projection order, which with row-vector matrices applies world first;
// the product is cached until SetTransform or ResetToDefaults marks it stale.
const Matrix& StateBlock::CombinedTransform() const
{
    if (combinedStale)
    {
        combined = world * view * projection;
        combinedStale = false;
    }
    return combined;
}

} // namespace Korvane::GPU
