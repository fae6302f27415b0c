#pragma once
// The entity classes of this folder register their factories from their own source
// files, which a static link drops unless something refers to them. Programs that
// create these entities from scene files by type name call Link once, which refers to
// every one of them.

#include <typeinfo>
#include <vector>

namespace Toolbox::Entities::Common::CommonEntities
{

// The classes of the cameras, screen effects, event, model, helper, animated and sound
// entities, and the screen text and subtitles.
std::vector<const std::type_info*> Link();

} // namespace Toolbox::Entities::Common::CommonEntities
