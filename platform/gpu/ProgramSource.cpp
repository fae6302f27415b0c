/*
 * Builds the GLSL text of both stages for one PipelineKey by appending fixed lines and expressions
 * chosen from the key's fields. The vertex stage forms the diffuse colour (lit from material or
 * vertex sources, the vertex colour, or white) and converts the position to GL clip space. The
 * fragment stage samples texture0, evaluates stage 0's colour and alpha operations through
 * Operation and Argument, and discards fragments that fail the alpha test. Material uniforms are
 * written only for lit keys, so their locations come back as −1 otherwise.
 */
#include "platform/gpu/ProgramSource.h"

namespace Korvane::GPU
{

namespace
{

// Names the GLSL variable for an argument and appends the channel swizzle, e.g. Texture with "rgb"
// gives "texel.rgb". Current reads the interpolated diffuse colour, as stage 0 has no earlier
// stage to take a result from.
std::string Argument(TextureArgument argument, const char* channels)
{
    std::string name;
    switch (argument)
    {
    case TextureArgument::Texture:
        name = "texel";
        break;
    case TextureArgument::TextureFactor:
        name = "textureFactor";
        break;
    case TextureArgument::Diffuse:
    case TextureArgument::Current:
        name = "diffuse";
        break;
    }
    return name + "." + channels;
}

// The expression of a texture operation over channels "rgb" or "a".
std::string Operation(TextureOperation operation, TextureArgument first, TextureArgument second,
                      const char* channels)
{
    std::string a = Argument(first, channels);
    std::string b = Argument(second, channels);
    switch (operation)
    {
    case TextureOperation::Disable:
        return std::string("diffuse.") + channels;
    case TextureOperation::SelectArgument1:
        return a;
    case TextureOperation::SelectArgument2:
        return b;
    case TextureOperation::Modulate:
        return a + " * " + b;
    case TextureOperation::Modulate2x:
        // Scaled products are clamped to 0..1: Modulate2x of 0.8 and 0.9 gives 1.44, stored as
        // 1.0, while 0.6 and 0.5 give 0.6.
        return "clamp(" + a + " * " + b + " * 2.0, 0.0, 1.0)";
    case TextureOperation::Modulate4x:
        return "clamp(" + a + " * " + b + " * 4.0, 0.0, 1.0)";
    case TextureOperation::Add:
        return "clamp(" + a + " + " + b + ", 0.0, 1.0)";
    }
    // An operation value outside the enumerators selects the first argument.
    return a;
}

// The condition under which a fragment passes the alpha test, over `alphaByte` (the
// fragment's alpha as 0 .. 255) and the reference.
std::string AlphaPasses(Comparison comparison)
{
    switch (comparison)
    {
    case Comparison::Never:
        return "false";
    case Comparison::Less:
        return "alphaByte < alphaReference";
    case Comparison::Equal:
        return "alphaByte == alphaReference";
    case Comparison::LessEqual:
        return "alphaByte <= alphaReference";
    case Comparison::Greater:
        return "alphaByte > alphaReference";
    case Comparison::NotEqual:
        return "alphaByte != alphaReference";
    case Comparison::GreaterEqual:
        return "alphaByte >= alphaReference";
    case Comparison::Always:
        break;
    }
    return "true";
}

} // namespace

ProgramSource ProgramSource::Generate(const PipelineKey& key)
{
    ProgramSource source;

    std::string& v = source.vertex;
    v = "#version 330 core\n"
        "layout(location = 0) in vec4 inPosition;\n"
        "layout(location = 1) in vec4 inColour;\n"
        "layout(location = 2) in vec4 inTextureCoordinate;\n"
        "uniform mat4 transform;\n"
        "uniform vec2 pixelOffset;\n";
    if (key.lighting)
        v += "uniform vec4 materialDiffuse;\n"
             "uniform vec4 materialAmbient;\n"
             "uniform vec4 materialEmissive;\n"
             "uniform vec4 globalAmbient;\n";
    v += "out vec4 diffuse;\n"
         "out vec2 textureCoordinate;\n"
         "void main()\n"
         "{\n"
         "    vec4 position = transform * inPosition;\n"
         "    position.xy += pixelOffset * position.w;\n"
         "    position.z = position.z * 2.0 - position.w;\n"
         "    gl_Position = position;\n"
         "    textureCoordinate = inTextureCoordinate.xy;\n";
    if (key.lighting)
    {
        // No lights exist: the lit colour is the emissive colour plus the ambient colour
        // under the global ambient light; alpha comes from the diffuse source.
        auto source = [](bool fromVertex, const char* material)
        { return fromVertex ? std::string("inColour") : std::string(material); };
        v += "    vec4 diffuseSource = " + source(key.diffuseFromVertex, "materialDiffuse") + ";\n";
        v += "    vec4 ambientSource = " + source(key.ambientFromVertex, "materialAmbient") + ";\n";
        v += "    vec4 emissiveSource = " + source(key.emissiveFromVertex, "materialEmissive") +
             ";\n";
        // Example: emissive (0.1, 0, 0), ambient (1, 1, 1) and global ambient (0.2, 0.2, 0.2) give
        // rgb (0.3, 0.2, 0.2).
        v += "    diffuse = vec4(clamp(emissiveSource.rgb + ambientSource.rgb * globalAmbient.rgb,"
             " 0.0, 1.0), diffuseSource.a);\n";
    }
    else if (key.vertexColour)
    {
        v += "    diffuse = inColour;\n";
    }
    else
    {
        v += "    diffuse = vec4(1.0);\n";
    }
    v += "}\n";

    std::string& f = source.fragment;
    f = "#version 330 core\n"
        "in vec4 diffuse;\n"
        "in vec2 textureCoordinate;\n"
        "uniform sampler2D texture0;\n"
        "uniform vec4 textureFactor;\n"
        "uniform float alphaReference;\n"
        "out vec4 fragmentColour;\n"
        "void main()\n"
        "{\n"
        "    vec4 texel = texture(texture0, textureCoordinate);\n";
    f += "    vec3 colour = " +
         Operation(key.colourOperation, key.colourArgument1, key.colourArgument2, "rgb") + ";\n";
    f += "    float alpha = " +
         Operation(key.alphaOperation, key.alphaArgument1, key.alphaArgument2, "a") + ";\n";
    // With Always the test is left out of the text, so alphaReference goes unread and its location
    // may come back as −1.
    if (key.alphaTest != Comparison::Always)
    {
        // Alpha is rounded to the nearest byte so it compares with 0..255 references: alpha 0.5
        // gives floor(127.5 + 0.5) = 128.
        f += "    float alphaByte = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);\n";
        f += "    if (!(" + AlphaPasses(key.alphaTest) + "))\n        discard;\n";
    }
    f += "    fragmentColour = vec4(colour, alpha);\n"
         "}\n";
    return source;
}

} // namespace Korvane::GPU
