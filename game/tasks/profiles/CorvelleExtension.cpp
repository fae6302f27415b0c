/*
 * Stores the game's profile flags as Int entries of a KeyValues named "Corvelle" and reads them
 * back. Every method takes the extension's lock, so a save, load or reset is never seen half done.
 */
#include "game/tasks/profiles/CorvelleExtension.h"

#include "core/collections/KeyValues.h"

namespace Corvel::Tasks::Profiles
{

using Korvane::Collections::KeyValues;

namespace
{

// Reading with a default stores it, so a profile without the key gains it on its next save.
bool ReadFlag(KeyValues& values, const char* key, bool defaultValue)
{
    // Any stored value above 0 reads as true: 1 or 2 give true, 0 or -1 give false.
    return values.GetInt(key, defaultValue ? 1 : 0) > 0;
}

} // namespace

void CorvelleExtension::Reset()
{
    Korvane::Threads::Guard guard(lock);
    isFirstStart = true;
    hasFinishedGame = false;
    skipMenu = false;
    showChapters = false;
    subtitleMode = false;
    // Not saved and not loaded, so a reload keeps the current chapter and only Reset clears it.
    startChapter.reset();
}

std::unique_ptr<KeyValues> CorvelleExtension::Save()
{
    Korvane::Threads::Guard guard(lock);
    auto values = std::make_unique<KeyValues>(Name);
    values->SetInt("FinishedGame", hasFinishedGame ? 1 : 0);
    values->SetInt("FirstStart", isFirstStart ? 1 : 0);
    values->SetInt("SkipMenu", skipMenu ? 1 : 0);
    values->SetInt("ShowChapters", showChapters ? 1 : 0);
    values->SetInt("SubtitleMode", subtitleMode ? 1 : 0);
    return values;
}

void CorvelleExtension::Load(KeyValues& values)
{
    Korvane::Threads::Guard guard(lock);
    // A key that is missing falls back to the first-start state: FirstStart true, the others
    // false.
    hasFinishedGame = ReadFlag(values, "FinishedGame", false);
    isFirstStart = ReadFlag(values, "FirstStart", true);
    skipMenu = ReadFlag(values, "SkipMenu", false);
    showChapters = ReadFlag(values, "ShowChapters", false);
    subtitleMode = ReadFlag(values, "SubtitleMode", false);
}

} // namespace Corvel::Tasks::Profiles
