#pragma once
// The render, sampler and texture-stage states the layer implements, with the value
// enumerations they take. Numbering follows the Direct3D 9 API the engine was written
// against (see Types.h). States the engine never sets are not offered: setting one is
// an invalid call.

#include <cstdint>

namespace Korvane::GPU
{

enum class RenderState : std::uint32_t
{
    ZEnable = 7,                    // 0 off, 1 on (default: on when the device has a depth buffer)
    FillMode = 8,                   // FillMode; default Solid
    ZWriteEnable = 14,              // default 1
    AlphaTestEnable = 15,           // default 0
    SourceBlend = 19,               // BlendFactor; default One
    DestinationBlend = 20,          // BlendFactor; default Zero
    CullMode = 22,                  // CullMode; default CounterClockwise
    ZFunction = 23,                 // Comparison; default LessEqual
    AlphaReference = 24,            // 0 .. 255; default 0
    AlphaFunction = 25,             // Comparison; default Always
    AlphaBlendEnable = 27,          // default 0
    TextureFactor = 60,             // ARGB word; default 0xFFFFFFFF
    Lighting = 137,                 // default 1
    Ambient = 139,                  // ARGB word of the global ambient light; default 0
    ColourVertex = 141,             // default 1
    DiffuseMaterialSource = 145,    // MaterialColourSource; default Colour1
    SpecularMaterialSource = 146,   // MaterialColourSource; default Colour2
    AmbientMaterialSource = 147,    // MaterialColourSource; default Material
    EmissiveMaterialSource = 148,   // MaterialColourSource; default Material
    ColourWriteEnable = 168,        // bits 1 red, 2 green, 4 blue, 8 alpha; default 0xF
    BlendOperation = 171,           // BlendOperation; default Add
    SeparateAlphaBlendEnable = 206, // default 0
    SourceBlendAlpha = 207,         // BlendFactor; default One
    DestinationBlendAlpha = 208,    // BlendFactor; default Zero
    BlendOperationAlpha = 209,      // BlendOperation; default Add
};

enum class FillMode : std::uint32_t
{
    Point = 1,
    Wireframe = 2,
    Solid = 3,
};

// Which winding is culled, as seen on screen with y growing downwards. Triangles whose
// corners run clockwise on screen are front faces; the default culls the others.
enum class CullMode : std::uint32_t
{
    None = 1,
    Clockwise = 2,
    CounterClockwise = 3,
};

enum class BlendFactor : std::uint32_t
{
    Zero = 1,
    One = 2,
    SourceColour = 3,
    InverseSourceColour = 4,
    SourceAlpha = 5,
    InverseSourceAlpha = 6,
    DestinationAlpha = 7,
    InverseDestinationAlpha = 8,
    DestinationColour = 9,
    InverseDestinationColour = 10,
};

enum class BlendOperation : std::uint32_t
{
    Add = 1,
    Subtract = 2,        // source − destination
    ReverseSubtract = 3, // destination − source
    Minimum = 4,
    Maximum = 5,
};

enum class Comparison : std::uint32_t
{
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

enum class MaterialColourSource : std::uint32_t
{
    Material = 0,
    Colour1 = 1, // the vertex's diffuse colour
    Colour2 = 2, // the vertex's specular colour (vertices here have none: the material is used)
};

enum class SamplerState : std::uint32_t
{
    AddressU = 1,       // TextureAddress; default Wrap
    AddressV = 2,       // TextureAddress; default Wrap
    BorderColour = 4,   // ARGB word; default 0
    MagFilter = 5,      // TextureFilter; default Point
    MinFilter = 6,      // TextureFilter; default Point
    MipFilter = 7,      // TextureFilter (None, Point, Linear); default None
    MaxMipLevel = 9,    // the most detailed level sampled; default 0
    MaxAnisotropy = 10, // default 1; clamped to what the driver offers
};

enum class TextureFilter : std::uint32_t
{
    None = 0,
    Point = 1,
    Linear = 2,
    Anisotropic = 3,
};

enum class TextureAddress : std::uint32_t
{
    Wrap = 1,
    Mirror = 2,
    Clamp = 3,
    Border = 4,
};

enum class TextureStageState : std::uint32_t
{
    ColourOperation = 1, // TextureOperation; default Modulate
    ColourArgument1 = 2, // TextureArgument; default Texture
    ColourArgument2 = 3, // TextureArgument; default Current
    AlphaOperation = 4,  // TextureOperation; default SelectArgument1
    AlphaArgument1 = 5,  // TextureArgument; default Texture
    AlphaArgument2 = 6,  // TextureArgument; default Current
};

enum class TextureOperation : std::uint32_t
{
    Disable = 1, // the stage passes the diffuse colour on
    SelectArgument1 = 2,
    SelectArgument2 = 3,
    Modulate = 4,
    Modulate2x = 5,
    Modulate4x = 6,
    Add = 7,
};

// Texture arguments. At stage 0 Current is the diffuse colour. With no texture bound, an
// operation that reads Texture passes the diffuse colour on instead.
enum class TextureArgument : std::uint32_t
{
    Diffuse = 0,
    Current = 1,
    Texture = 2,
    TextureFactor = 3,
};

} // namespace Korvane::GPU
