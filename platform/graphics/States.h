#pragma once
// The engine's own drawing vocabulary, mapped by the graphical manager onto the device's
// states (GraphicalManager::SetState, SetSamplerState, DrawPrimitive, Clear). Code above
// the platform layer speaks only these numbers, never the device's.

#include <cstdint>

namespace Korvane::Graphical
{

// States for SetState (render states) and SetSamplerState (sampler and texture-stage
// states of stage 0). Values are given as the engine's own codes (see each table in
// GraphicalManager.cpp).
enum class ClientState : std::uint32_t
{
    CullMode = 1,            // 1 clockwise, 2 counter-clockwise, 3 none
    FillMode = 2,            // 1 solid, 2 wireframe, 3 point
    MinFilter = 101,         // 2 point, 3 linear, 4 anisotropic, 5 pyramidal, 6 gaussian, 7 convolution
    MagFilter = 102,         // as MinFilter
    MipFilter = 103,         // as MinFilter
    MaxAnisotropy = 104,     // as given
    AlphaBlendEnable = 201,  // as given
    AlphaTestEnable = 202,   // as given
    AlphaReference = 203,    // as given
    AlphaTestFunction = 204, // 1 <, 2 <=, 3 >, 4 >=, 5 ==, 6 !=
    DepthTestEnable = 212,   // as given
    DepthWriteEnable = 213,  // as given
    BlendOperation = 218,    // 1 add, 2 subtract, 3 reverse subtract, 4 min, 5 max
    AlphaBlendOperation = 219, // as BlendOperation
    SourceBlend = 220,       // BlendFactor codes below
    DestinationBlend = 221,  // BlendFactor codes below
    ColourVertex = 300,      // as given
    Lighting = 301,          // as given
    AlphaArgument1 = 401,    // first alpha argument of stage 0: 0 diffuse, 2 texture
};

// Blend factor codes of SourceBlend and DestinationBlend.
namespace BlendFactor
{
constexpr std::uint32_t One = 1;
constexpr std::uint32_t Zero = 2;
constexpr std::uint32_t SourceColour = 3;
constexpr std::uint32_t InverseSourceColour = 4;
constexpr std::uint32_t SourceAlpha = 5;
constexpr std::uint32_t InverseSourceAlpha = 6;
constexpr std::uint32_t DestinationColour = 7;
constexpr std::uint32_t InverseDestinationColour = 8;
constexpr std::uint32_t DestinationAlpha = 9;
constexpr std::uint32_t InverseDestinationAlpha = 10;
} // namespace BlendFactor

enum class PrimitiveType : std::uint32_t
{
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    NoPrimitive = 4, // drawing it does nothing
    TriangleList = 5,
    TriangleStrip = 6,
    TriangleFan = 7,
};

// Bits of GraphicalManager::Clear.
namespace ClearFlags
{
constexpr std::uint32_t Stencil = 1;
constexpr std::uint32_t Target = 2;
constexpr std::uint32_t Depth = 4;
} // namespace ClearFlags

} // namespace Korvane::Graphical
