#pragma once
// The game's flags in the current user profile, as the world, the menu manager and the
// main menus read and write them.

namespace Corvel::Tasks::Profiles
{
class CorvelleExtension;
}

namespace Corvel::Worlds::ProfileFlags
{

// The current profile's "Corvelle" extension; null without profiles (a viewer or a
// test without them).
Tasks::Profiles::CorvelleExtension* Current();
// Writes the current profile; nothing when no profile is selected.
void Save();

} // namespace Corvel::Worlds::ProfileFlags
