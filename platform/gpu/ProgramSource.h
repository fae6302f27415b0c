#pragma once
// GLSL 3.30 text of the program that emulates the fixed-function pipeline for one
// PipelineKey.
//
// The vertex stage takes the engine's row-vector matrices as they are (the combined
// world × view × projection is uploaded untransposed, which GLSL reads as its transpose,
// so `transform * position` is the row-vector product), then converts the original
// API's clip space to GL's: depth 0..w becomes −w..w, and the picture moves by half a
// pixel right and down because the original API puts pixel centres on integer screen
// coordinates and GL on half-integers.
//
// Vertex attributes by location: 0 position, 1 diffuse colour, 2 texture coordinate,
// 3 normal. Uniform names are the constants below.

#include "platform/gpu/PipelineKey.h"

#include <string>

namespace Korvane::GPU
{

struct ProgramSource
{
    std::string vertex;
    std::string fragment;

    static ProgramSource Generate(const PipelineKey& key);

    // Attribute locations.
    static constexpr int PositionLocation = 0;
    static constexpr int ColourLocation = 1;
    static constexpr int TextureCoordinateLocation = 2;
    static constexpr int NormalLocation = 3;

    // Uniforms.
    static constexpr const char* Transform = "transform";     // mat4
    static constexpr const char* PixelOffset = "pixelOffset"; // vec2: (1 / width, −1 / height)
    static constexpr const char* MaterialDiffuse = "materialDiffuse";
    static constexpr const char* MaterialAmbient = "materialAmbient";
    static constexpr const char* MaterialEmissive = "materialEmissive";
    static constexpr const char* GlobalAmbient = "globalAmbient";
    static constexpr const char* TextureFactor = "textureFactor";
    static constexpr const char* AlphaReference = "alphaReference"; // 0 .. 255
    static constexpr const char* Texture0 = "texture0";
};

} // namespace Korvane::GPU
