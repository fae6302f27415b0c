/*
 * The constructor runs Reset, so a fresh extension starts with the mode off, the same state Load
 * gives a profile without the key.
 */
#pragma once
// The profile's developer-mode switch.

#include "io/profiles/Profile.h"

namespace Korvane::Core::Profiles
{

class DevExtension : public Profile::Extension
{
public:
    DevExtension() { Reset(); }
    std::unique_ptr<Collections::KeyValues> Save() override;
    void Load(Collections::KeyValues& values) override;
    void Reset() override;

    bool isInDeveloperMode = false;
};

} // namespace Korvane::Core::Profiles
