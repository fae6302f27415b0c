#pragma once
// The profile's sound settings: the output device (none means the system default) and
// the master gain.

#include "io/profiles/Profile.h"

#include <optional>
#include <string>

namespace Korvane::Core::Profiles
{

class AudioExtension : public Profile::Extension
{
public:
    AudioExtension() { Reset(); }
    std::unique_ptr<Collections::KeyValues> Save() override;
    void Load(Collections::KeyValues& values) override;
    void Reset() override;

    std::optional<std::string> deviceName;
    float masterGain = 1.0f;
};

} // namespace Korvane::Core::Profiles
