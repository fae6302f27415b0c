/*
 * Turns a PipelineKey into a linked GL program on first request and keeps it in a map keyed by the
 * packed key, so every later request with an equal key gets the same entry. A request that misses
 * the map runs ProgramSource, compiles both stages, links them and looks up each uniform location.
 * When the driver refuses a step, the reason goes into lastError and null comes back with nothing
 * cached, so the next request for that key tries again.
 */
#include "platform/gpu/ProgramCache.h"

#include "platform/gpu/ProgramSource.h"

#include <epoxy/gl.h>

namespace Korvane::GPU
{

namespace
{

// Returns the shader name, or 0 on failure after writing the stage and the driver log (cut to 2047
// characters) into `error`; 0 is never a valid shader name, so callers test it as false.
GLuint Compile(GLenum stage, const std::string& text, std::string& error)
{
    GLuint shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return shader;
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " program does not compile: " + log;
    glDeleteShader(shader);
    return 0;
}

} // namespace

ProgramCache::Program* ProgramCache::Find(const PipelineKey& key)
{
    std::uint64_t packed = key.Packed();
    auto found = programs.find(packed);
    if (found != programs.end())
        return &found->second;

    ProgramSource source = ProgramSource::Generate(key);
    GLuint vertex = Compile(GL_VERTEX_SHADER, source.vertex, lastError);
    // The fragment stage is compiled only after the vertex stage succeeds, so lastError reports
    // the first failure.
    GLuint fragment = vertex ? Compile(GL_FRAGMENT_SHADER, source.fragment, lastError) : 0;
    if (!vertex || !fragment)
    {
        if (vertex)
            glDeleteShader(vertex);
        return nullptr;
    }
    GLuint name = glCreateProgram();
    glAttachShader(name, vertex);
    glAttachShader(name, fragment);
    // The output binding takes effect only when the program is linked, so it has to come before
    // glLinkProgram.
    glBindFragDataLocation(name, 0, "fragmentColour");
    glLinkProgram(name);
    // Once linked, the program no longer needs its shader objects; detaching and deleting them
    // here frees them whether or not the link succeeded.
    glDetachShader(name, vertex);
    glDetachShader(name, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(name, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        char log[2048] = {};
        glGetProgramInfoLog(name, sizeof log, nullptr, log);
        lastError = std::string("program does not link: ") + log;
        glDeleteProgram(name);
        return nullptr;
    }

    Program program;
    program.name = name;
    program.transform = glGetUniformLocation(name, ProgramSource::Transform);
    program.pixelOffset = glGetUniformLocation(name, ProgramSource::PixelOffset);
    program.materialDiffuse = glGetUniformLocation(name, ProgramSource::MaterialDiffuse);
    program.materialAmbient = glGetUniformLocation(name, ProgramSource::MaterialAmbient);
    program.materialEmissive = glGetUniformLocation(name, ProgramSource::MaterialEmissive);
    program.globalAmbient = glGetUniformLocation(name, ProgramSource::GlobalAmbient);
    program.textureFactor = glGetUniformLocation(name, ProgramSource::TextureFactor);
    program.alphaReference = glGetUniformLocation(name, ProgramSource::AlphaReference);
    // glUniform1i writes to the program in use, so the program is bound first to point texture0 at
    // unit 0; it stays bound on return.
    glUseProgram(name);
    glUniform1i(glGetUniformLocation(name, ProgramSource::Texture0), 0);
    ++generated;
    return &programs.emplace(packed, program).first->second;
}

// Pointers returned by Find no longer refer to anything after this; the map's nodes stay put
// across rehashing, so until then they remain valid.
void ProgramCache::Clear()
{
    for (auto& [key, program] : programs)
        glDeleteProgram(program.name);
    programs.clear();
}

} // namespace Korvane::GPU
