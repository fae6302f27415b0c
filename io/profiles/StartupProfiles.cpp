/*
 * Registers the engine's extensions and prepares the default profile at start-up;
 * RegisterEngineExtensions must run first, because LoadStartupProfiles selects, captures into and
 * saves through the registered extensions.
 */
#include "io/profiles/StartupProfiles.h"

#include "core/collections/KeyValues.h"
#include "io/profiles/AudioExtension.h"
#include "io/profiles/DevExtension.h"
#include "io/profiles/GraphicalExtension.h"
#include "io/profiles/LanguageExtension.h"

namespace Korvane::Core::Profiles
{

void RegisterEngineExtensions(Profile& profile, std::int32_t screenWidth, std::int32_t screenHeight)
{
    // The screen size goes to the graphical extension's constructor.
    profile.RegisterExtension("Graphical",
                              std::make_unique<GraphicalExtension>(screenWidth, screenHeight));
    profile.RegisterExtension("Developer", std::make_unique<DevExtension>());
    profile.RegisterExtension("Audio", std::make_unique<AudioExtension>());
    profile.RegisterExtension("Language", std::make_unique<LanguageExtension>());
}

void LoadStartupProfiles(Profile& profile, const Collections::KeyValues* graphicalSettings)
{
    // Loads "[default].user" when it exists; otherwise every extension keeps its reset values.
    profile.Select(Profile::DefaultProfile);
    // The cast gives null when no "Graphical" extension is registered or it has another type;
    // nothing is captured then, but the profile is still saved.
    auto* graphical = dynamic_cast<GraphicalExtension*>(profile.FindExtension("Graphical"));
    if (graphical && graphicalSettings)
        graphical->Capture(*graphicalSettings);
    profile.Save();
    // The stored name is DisplayName: the file's Meta name, "Unknown Profile" for a file without
    // one, or "[default]" for a new profile.
    profile.CommonSettings().SetWString("startup/default",
                                        std::u16string_view(profile.DisplayName()));
    profile.CommonSettings().SetInt("startup/loaddefault", 0);
    profile.SaveCommon();
}

} // namespace Korvane::Core::Profiles
