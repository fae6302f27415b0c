#pragma once
// A shared helper set (attachment points) read from a "Helpers" model object.

#include "toolbox/entities/base/resources/IResource.h"

#include <memory>

namespace Toolbox::Models
{
class Helpers;
}

namespace Toolbox::Entities::Base
{

class Helpers : public IResource
{
public:
    Helpers(ResourceMan* owner, std::u16string path);

    // The helper set (null until loaded).
    const Models::Helpers* GetObject() const;

protected:
    ~Helpers() override;

    std::int32_t LoadStep(Korvane::Tasks::Task* task) override;
    std::int32_t UnloadStep(Korvane::Tasks::Task* task) override;
    const char* TypeName() const override { return "Helpers"; }

private:
    std::unique_ptr<Models::Helpers> object;
};

} // namespace Toolbox::Entities::Base
