#pragma once
// The entity classes of this folder register their factories from their own source
// files, which a static link drops unless something refers to them. Programs that
// create these entities from scene files by type name call Link once, which refers to
// every one of them.

#include <string>
#include <vector>

namespace Toolbox::Entities::Common::CommonEntities
{

// The type names of the cameras, screen effects, event, model and helper entities.
std::vector<std::u16string> Link();

} // namespace Toolbox::Entities::Common::CommonEntities
