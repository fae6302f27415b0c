#pragma once
// A shader object named by a scene. The game runs no shader programs of its own: the
// objects exist for the developers' tools. Loading reads the object (so a damaged or
// missing file is reported as such) and then fails the resource with a plain message;
// the rest of the program carries on.

#include "toolbox/entities/base/resources/IResource.h"

#include <memory>

namespace Toolbox::Models
{
class FragmentShader;
}

namespace Toolbox::Entities::Base
{

class Shader : public IResource
{
public:
    Shader(ResourceMan* owner, std::u16string path);

    // The shader object, kept only while a load step reads it (always null afterwards).
    const Models::FragmentShader* GetObject() const;

protected:
    ~Shader() override;

    std::int32_t LoadStep(Korvane::Tasks::Task* task) override;
    std::int32_t UnloadStep(Korvane::Tasks::Task* task) override;
    const char* TypeName() const override { return "Shader"; }

private:
    std::unique_ptr<Models::FragmentShader> object;
};

} // namespace Toolbox::Entities::Base
