/*
 * Loads a shader object only to report on it. The step requires the file and reads it, then always
 * fails the resource with a message that run-time shaders are not supported.
 */
#include "toolbox/entities/base/resources/Shader.h"

#include "core/debug/Exception.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/models/FragmentShader.h"
#include "toolbox/models/LoadObject.h"

namespace Toolbox::Entities::Base
{

Shader::Shader(ResourceMan* owner, std::u16string path) : IResource(owner, std::move(path)) {}

Shader::~Shader() = default;

const Models::FragmentShader* Shader::GetObject() const
{
    return object.get();
}

std::int32_t Shader::LoadStep(Korvane::Tasks::Task*)
{
    std::u16string file = GetPath() + u".nfobj";
    RequireFile(file);
    // Reading the object first reports a damaged file as such.
    object = std::make_unique<Models::FragmentShader>();
    Models::LoadObject(GetManager()->GetFiles(), file, *object);
    // Freed before the throw, so GetObject is null once the step ends.
    object.reset();
    throw new Korvane::Debug::Exception(u"Shader \u00AB" + GetPath() +
                                        u"\u00BB cannot be used: run-time shaders are not supported.");
}

std::int32_t Shader::UnloadStep(Korvane::Tasks::Task*)
{
    object.reset();
    return 0;
}

} // namespace Toolbox::Entities::Base
