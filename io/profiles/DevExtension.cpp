/*
 * Stores the developer-mode flag under the extension's lock as the integer 1 or 0 in a "Developer"
 * node; Load reads any nonzero value as on and a missing key as off.
 */
#include "io/profiles/DevExtension.h"

#include "core/collections/KeyValues.h"

namespace Korvane::Core::Profiles
{

void DevExtension::Reset()
{
    Threads::Guard guard(lock);
    isInDeveloperMode = false;
}

std::unique_ptr<Collections::KeyValues> DevExtension::Save()
{
    Threads::Guard guard(lock);
    auto values = std::make_unique<Collections::KeyValues>("Developer");
    values->SetInt("IsInDeveloperMode", isInDeveloperMode ? 1 : 0);
    return values;
}

void DevExtension::Load(Collections::KeyValues& values)
{
    Threads::Guard guard(lock);
    isInDeveloperMode = values.GetInt("IsInDeveloperMode", 0) != 0;
}

} // namespace Korvane::Core::Profiles
