#pragma once
// The game's entity classes register their factories from their own source files,
// which a static link drops unless something refers to them. Programs that create them
// from scene files by type name (the game, the viewer) call Link once.

#include <typeinfo>
#include <vector>

namespace Corvel::Worlds::GameEntities
{

// The classes of the animated entity, clock, glass, movement sound, studio logo, candle
// flame, smoke, stars and aircraft, the controlled character and the menu manager.
std::vector<const std::type_info*> Link();

} // namespace Corvel::Worlds::GameEntities
