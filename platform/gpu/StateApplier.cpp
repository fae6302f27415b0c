/*
 * Translates StateBlock values into GL calls on the current context. ApplyRaster writes depth,
 * culling, polygon mode, blending and the colour mask in full on every call, whatever GL held
 * before. ApplySampler does the same for a sampler object through ChooseFilters and the ToGL
 * mappings. Each ToGL maps an enumerator to its GL constant and falls back to always, one, add or
 * repeat for values outside the enumerators.
 */
#include "platform/gpu/StateApplier.h"

#include "platform/gpu/StateBlock.h"

#include <algorithm>
#include <epoxy/gl.h>

namespace Korvane::GPU
{

namespace
{

GLenum ToGL(Comparison comparison)
{
    switch (comparison)
    {
    case Comparison::Never:
        return GL_NEVER;
    case Comparison::Less:
        return GL_LESS;
    case Comparison::Equal:
        return GL_EQUAL;
    case Comparison::LessEqual:
        return GL_LEQUAL;
    case Comparison::Greater:
        return GL_GREATER;
    case Comparison::NotEqual:
        return GL_NOTEQUAL;
    case Comparison::GreaterEqual:
        return GL_GEQUAL;
    case Comparison::Always:
        break;
    }
    return GL_ALWAYS;
}

GLenum ToGL(BlendFactor factor)
{
    switch (factor)
    {
    case BlendFactor::Zero:
        return GL_ZERO;
    case BlendFactor::One:
        return GL_ONE;
    case BlendFactor::SourceColour:
        return GL_SRC_COLOR;
    case BlendFactor::InverseSourceColour:
        return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SourceAlpha:
        return GL_SRC_ALPHA;
    case BlendFactor::InverseSourceAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestinationAlpha:
        return GL_DST_ALPHA;
    case BlendFactor::InverseDestinationAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::DestinationColour:
        return GL_DST_COLOR;
    case BlendFactor::InverseDestinationColour:
        return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

GLenum ToGL(BlendOperation operation)
{
    switch (operation)
    {
    case BlendOperation::Add:
        return GL_FUNC_ADD;
    case BlendOperation::Subtract:
        return GL_FUNC_SUBTRACT;
    case BlendOperation::ReverseSubtract:
        return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOperation::Minimum:
        return GL_MIN;
    case BlendOperation::Maximum:
        return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLint ToGL(TextureAddress address)
{
    switch (address)
    {
    case TextureAddress::Wrap:
        return GL_REPEAT;
    case TextureAddress::Mirror:
        return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp:
        return GL_CLAMP_TO_EDGE;
    case TextureAddress::Border:
        return GL_CLAMP_TO_BORDER;
    }
    return GL_REPEAT;
}

} // namespace

// Byte 3 is alpha and bytes 2..0 are red, green and blue; e.g. 0x80FF0000 gives (1, 0, 0, 128/255
// ≈ 0.502).
void StateApplier::ToFloats(std::uint32_t argb, float* rgba)
{
    rgba[0] = float((argb >> 16) & 0xFF) / 255.0f;
    rgba[1] = float((argb >> 8) & 0xFF) / 255.0f;
    rgba[2] = float(argb & 0xFF) / 255.0f;
    rgba[3] = float((argb >> 24) & 0xFF) / 255.0f;
}

void StateApplier::ApplyRaster(const StateBlock& states, bool backBufferHasAlpha)
{
    auto state = [&](RenderState which) { return states.GetRenderState(which); };

    if (state(RenderState::ZEnable))
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    // The depth function is written even with depth testing off, so it is already right when the
    // test is switched on again.
    glDepthFunc(ToGL(static_cast<Comparison>(state(RenderState::ZFunction))));
    glDepthMask(state(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);

    // Winding is judged on the picture as seen, which both platforms show the same way up
    // (GL's y runs upwards in window coordinates and in NDC alike): clockwise triangles
    // are the front faces, and the default culls the counter-clockwise ones.
    glFrontFace(GL_CW);
    switch (static_cast<CullMode>(state(RenderState::CullMode)))
    {
    case CullMode::None:
        glDisable(GL_CULL_FACE);
        break;
    // With clockwise as the front, culling clockwise triangles means culling GL_FRONT, and culling
    // counter-clockwise ones means culling GL_BACK.
    case CullMode::Clockwise:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case CullMode::CounterClockwise:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    }

    switch (static_cast<FillMode>(state(RenderState::FillMode)))
    {
    case FillMode::Point:
        glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
        break;
    case FillMode::Wireframe:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        break;
    case FillMode::Solid:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    }

    if (state(RenderState::AlphaBlendEnable))
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    // Blend factors and equations are written even with blending disabled, as with the depth
    // function.
    GLenum source = ToGL(static_cast<BlendFactor>(state(RenderState::SourceBlend)));
    GLenum destination = ToGL(static_cast<BlendFactor>(state(RenderState::DestinationBlend)));
    GLenum operation = ToGL(static_cast<BlendOperation>(state(RenderState::BlendOperation)));
    if (state(RenderState::SeparateAlphaBlendEnable))
    {
        glBlendFuncSeparate(
            source, destination,
            ToGL(static_cast<BlendFactor>(state(RenderState::SourceBlendAlpha))),
            ToGL(static_cast<BlendFactor>(state(RenderState::DestinationBlendAlpha))));
        glBlendEquationSeparate(
            operation, ToGL(static_cast<BlendOperation>(state(RenderState::BlendOperationAlpha))));
    }
    else
    {
        // Without separate alpha blending, the colour factors and operation apply to alpha as
        // well.
        glBlendFunc(source, destination);
        glBlendEquation(operation);
    }

    // Bits 1, 2, 4 and 8 enable red, green, blue and alpha; e.g. mask 0x7 writes colour only, and
    // 0xF without an alpha back buffer still leaves alpha off.
    std::uint32_t mask = state(RenderState::ColourWriteEnable);
    // A back buffer without alpha keeps its alpha at 1, so destination alpha reads as 1.
    bool alphaWrites = (mask & 8) && backBufferHasAlpha;
    glColorMask((mask & 1) ? GL_TRUE : GL_FALSE, (mask & 2) ? GL_TRUE : GL_FALSE,
                (mask & 4) ? GL_TRUE : GL_FALSE, alphaWrites ? GL_TRUE : GL_FALSE);
}

SamplerFilters StateApplier::ChooseFilters(TextureFilter minify, TextureFilter magnify, TextureFilter mip,
                                           std::uint32_t requestedAnisotropy, std::uint32_t maxAnisotropy)
{
    SamplerFilters filters;
    filters.minifyLinear = minify != TextureFilter::Point;
    filters.magnifyLinear = magnify != TextureFilter::Point;
    // Any mip filter other than Point or Linear means no mip maps.
    filters.mip = mip == TextureFilter::Point || mip == TextureFilter::Linear ? mip : TextureFilter::None;
    bool anisotropic = minify == TextureFilter::Anisotropic || magnify == TextureFilter::Anisotropic;
    if (anisotropic)
        filters.anisotropy = std::max<std::uint32_t>(1, std::min(requestedAnisotropy, maxAnisotropy));
    return filters;
}

void StateApplier::ApplySampler(const StateBlock& states, std::uint32_t sampler,
                                std::uint32_t maxAnisotropy)
{
    auto filter = [&](SamplerState which)
    { return static_cast<TextureFilter>(states.GetSamplerState(which)); };
    SamplerFilters filters = ChooseFilters(filter(SamplerState::MinFilter), filter(SamplerState::MagFilter),
                                           filter(SamplerState::MipFilter),
                                           states.GetSamplerState(SamplerState::MaxAnisotropy), maxAnisotropy);
    // The mip choice picks nearest or linear between levels and the minify choice within a level;
    // e.g. linear minify with a Point mip filter gives GL_LINEAR_MIPMAP_NEAREST.
    GLint minify = filters.minifyLinear ? GL_LINEAR : GL_NEAREST;
    if (filters.mip == TextureFilter::Point)
        minify = filters.minifyLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (filters.mip == TextureFilter::Linear)
        minify = filters.minifyLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minify);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filters.magnifyLinear ? GL_LINEAR : GL_NEAREST);
    // A device without anisotropy never names the parameter (its driver may not know it).
    if (maxAnisotropy > 1)
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(filters.anisotropy));

    glSamplerParameteri(
        sampler, GL_TEXTURE_WRAP_S,
        ToGL(static_cast<TextureAddress>(states.GetSamplerState(SamplerState::AddressU))));
    glSamplerParameteri(
        sampler, GL_TEXTURE_WRAP_T,
        ToGL(static_cast<TextureAddress>(states.GetSamplerState(SamplerState::AddressV))));
    // Only the Border addressing mode (GL_CLAMP_TO_BORDER) reads the border colour.
    float border[4];
    ToFloats(states.GetSamplerState(SamplerState::BorderColour), border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    // MaxMipLevel becomes GL's minimum level of detail, so 0 leaves every level in reach and a
    // larger value keeps the sampler off the most detailed ones.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD,
                        float(states.GetSamplerState(SamplerState::MaxMipLevel)));
}

} // namespace Korvane::GPU
