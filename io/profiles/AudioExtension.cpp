/*
 * Keeps the audio settings under the extension's lock. Reset restores the defaults, Save writes
 * them to an "Audio" key-value node, and Load reads them back, using no device and a gain of 1 for
 * absent keys.
 */
#include "io/profiles/AudioExtension.h"

#include "core/collections/KeyValues.h"

namespace Korvane::Core::Profiles
{

void AudioExtension::Reset()
{
    Threads::Guard guard(lock);
    deviceName.reset();
    masterGain = 1.0f;
}

std::unique_ptr<Collections::KeyValues> AudioExtension::Save()
{
    Threads::Guard guard(lock);
    auto values = std::make_unique<Collections::KeyValues>("Audio");
    // With no device set, the string is passed as null, and Load turns a missing string back into
    // an empty optional.
    values->SetString("DeviceName", deviceName ? deviceName->c_str() : nullptr);
    values->SetFloat("MasterGain", masterGain);
    return values;
}

void AudioExtension::Load(Collections::KeyValues& values)
{
    Threads::Guard guard(lock);
    const char* device = values.GetString("DeviceName", nullptr);
    if (device)
        deviceName = device;
    else
        deviceName.reset();
    masterGain = values.GetFloat("MasterGain", 1.0f);
}

} // namespace Korvane::Core::Profiles
