/*
 * Loads a helpers model object through the manager's file system and keeps it as the resource's
 * owned object, freeing it on unload; a file holding any other kind of object makes loading throw.
 */
#include "toolbox/entities/base/resources/Helpers.h"

#include "core/debug/Exception.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/models/Helpers.h"
#include "toolbox/models/LoadObject.h"

namespace Toolbox::Entities::Base
{

Helpers::Helpers(ResourceMan* owner, std::u16string path) : IResource(owner, std::move(path)) {}

Helpers::~Helpers() = default;

const Models::Helpers* Helpers::GetObject() const
{
    return object.get();
}

std::int32_t Helpers::LoadStep(Korvane::Tasks::Task*)
{
    std::unique_ptr<Models::IObject> loaded = Models::LoadObject(GetManager()->GetFiles(), GetPath());
    auto* helpers = dynamic_cast<Models::Helpers*>(loaded.get());
    if (!helpers)
        throw new Korvane::Debug::Exception(u"Cannot load Helpers: \u00AB" + GetPath() + u"\u00BB");
    // release() hands the object from the generic pointer to the typed one. When the cast fails,
    // the throw above leaves `loaded` to free the object.
    loaded.release();
    object.reset(helpers);
    return 0;
}

std::int32_t Helpers::UnloadStep(Korvane::Tasks::Task*)
{
    object.reset();
    return 0;
}

} // namespace Toolbox::Entities::Base
