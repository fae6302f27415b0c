/*
 * Stores the profile's language as one wide string under the key "Language", with English after
 * Reset and for a missing key; each of the three methods holds the extension's lock.
 */
#include "io/profiles/LanguageExtension.h"

#include "core/collections/KeyValues.h"

namespace Korvane::Core::Profiles
{

void LanguageExtension::Reset()
{
    Threads::Guard guard(lock);
    language = u"English";
}

std::unique_ptr<Collections::KeyValues> LanguageExtension::Save()
{
    Threads::Guard guard(lock);
    auto values = std::make_unique<Collections::KeyValues>("Language");
    values->SetWString("Language", std::u16string_view(language));
    return values;
}

void LanguageExtension::Load(Collections::KeyValues& values)
{
    Threads::Guard guard(lock);
    const char16_t* text = values.GetWString("Language", u"English");
    // A null text from GetWString also falls back to English.
    language = text ? text : u"English";
}

} // namespace Korvane::Core::Profiles
