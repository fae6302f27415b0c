#pragma once
// The game's own flags in every user profile, registered as "Corvelle" after the
// framework's extensions. The task flow reads the first start and edits the subtitle
// mode, the player control reads the subtitle mode, and the menu manager reads and sets
// the chapter list and the finished game. Each flag is stored as an Int (1 or 0) and read
// back as true when the stored value is greater than 0.
//
// Readers and writers of several flags at once hold the extension's lock (`Lock` /
// `Unlock`) around them; single reads and writes of one flag need no lock.

#include "io/profiles/Profile.h"

#include <optional>
#include <string>

namespace Corvel::Tasks::Profiles
{

class CorvelleExtension : public Korvane::Core::Profile::Extension
{
public:
    static constexpr const char* Name = "Corvelle";

    CorvelleExtension() { Reset(); }
    std::unique_ptr<Korvane::Collections::KeyValues> Save() override;
    void Load(Korvane::Collections::KeyValues& values) override;
    void Reset() override;

    bool isFirstStart = true;
    bool hasFinishedGame = false;
    bool skipMenu = false;
    bool showChapters = false;
    bool subtitleMode = false;
    // The chapter the main menu chose for this run (a "Chapter" name of the thoughts
    // file); not stored, and none after Reset: the story then starts at its beginning.
    std::optional<std::u16string> startChapter;
};

} // namespace Corvel::Tasks::Profiles
