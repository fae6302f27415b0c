#pragma once
// The profile's language: the name of the dictionary the user reads.

#include "io/profiles/Profile.h"

#include <string>

namespace Korvane::Core::Profiles
{

class LanguageExtension : public Profile::Extension
{
public:
    LanguageExtension() { Reset(); }
    std::unique_ptr<Collections::KeyValues> Save() override;
    void Load(Collections::KeyValues& values) override;
    void Reset() override;

    std::u16string language;
};

} // namespace Korvane::Core::Profiles
