#pragma once
// The profile steps of the program start, shared by every game on the engine: the
// engine's four extensions are registered first (a game registers its own after them),
// then the default profile is selected, takes over the launch's graphics settings and
// is saved, and the common settings remember it as the start-up profile. A first run
// therefore leaves "[default].user" and ".common" in the profile folder.

#include <cstdint>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::Core
{
class Profile;
}

namespace Korvane::Core::Profiles
{

// "Graphical", "Developer", "Audio" and "Language", in this order.
void RegisterEngineExtensions(Profile& profile, std::int32_t screenWidth,
                              std::int32_t screenHeight);

// `graphicalSettings` is the launch's "Graphical" node (null: nothing to capture).
void LoadStartupProfiles(Profile& profile, const Collections::KeyValues* graphicalSettings);

} // namespace Korvane::Core::Profiles
