/*
 * Looks up the game's extension in the engine root's profile object and writes that profile out,
 * doing nothing at each step where no root, no profile object or no file name exists.
 */
#include "game/worlds/ProfileFlags.h"

#include "core/Root.h"
#include "game/tasks/profiles/CorvelleExtension.h"
#include "io/profiles/Profile.h"

namespace Corvel::Worlds::ProfileFlags
{

namespace
{

Korvane::Core::Profile* Profiles()
{
    Korvane::Core::Root* root = Korvane::Core::Root::Get();
    // Null when the engine has no root yet, so each caller must handle a missing profile object.
    return root ? root->GetProfiles() : nullptr;
}

} // namespace

Tasks::Profiles::CorvelleExtension* Current()
{
    Korvane::Core::Profile* profiles = Profiles();
    if (!profiles)
        return nullptr;
    // The lookup result is dynamic-cast, so an extension under that name but of another type also
    // yields null.
    return dynamic_cast<Tasks::Profiles::CorvelleExtension*>(
        profiles->FindExtension(Tasks::Profiles::CorvelleExtension::Name));
}

void Save()
{
    Korvane::Core::Profile* profiles = Profiles();
    // A profile without a file name is not written, since there is nowhere to write it.
    if (profiles && !profiles->FileName().empty())
        profiles->Save();
}

} // namespace Corvel::Worlds::ProfileFlags
