#pragma once
// Every user-visible text is looked up here by key. The language folder holds one
// language file per language (its name begins with "language" and ends in ".xml") and
// the dictionary files each language lists under group names. A language is selected,
// the groups in use are loaded into a chain, and a lookup searches the groups in the
// order they were loaded.
//
// Groups are loaded by menus and game tasks while the GUI looks texts up on other
// threads, and a language switch drops every group. The lock guards the chain for all
// of them, and lookups hand out copies, so a switch never frees a text a caller is
// still reading. The dictionary lives until the process ends.

#include "core/threading/CriticalSection.h"
#include "platform/text/DictionaryGroup.h"
#include "platform/text/LanguageInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Korvane::Text
{

class LanguageDictionary
{
public:
    static constexpr std::u16string_view NoDictionaryLoaded = u"## No dictionary loaded ##";
    static constexpr std::u16string_view StringNotFound = u"## String Not Found ##";

    explicit LanguageDictionary(Core::VirtualFileMan& files);
    ~LanguageDictionary();
    LanguageDictionary(const LanguageDictionary&) = delete;
    LanguageDictionary& operator=(const LanguageDictionary&) = delete;

    // Reads the language files of the folder named by "Directory" (default
    // "./language", stored when the key has no value). File and XML errors propagate.
    void Initialise(Collections::KeyValues& settings);
    // Places a language in the list: original languages first, and each new language in
    // front of the others of its kind.
    void AddLanguage(std::unique_ptr<LanguageInfo> language);

    const std::u16string& GetFolder() const { return folder; }
    // Changed only by Initialise, at launch.
    const std::vector<std::unique_ptr<LanguageInfo>>& GetLanguages() const { return languages; }
    const LanguageInfo* GetCurrentLanguage() const;

    // Drops every loaded group and makes the last language of exactly that name current
    // (none when no language has it). Loads nothing.
    void SelectLanguage(std::u16string_view name);
    // Reads the group's dictionary files of the current language and appends the group to
    // the chain, unless a group of that name is loaded. A group the language does not
    // list, or any group while no language is selected, is loaded empty.
    void LoadGroup(std::u16string_view group);
    bool IsGroupLoaded(std::u16string_view group) const;

    // The first loaded entry's text for exactly this key (nullopt for an entry without
    // text); NoDictionaryLoaded before any group is loaded, StringNotFound when no group
    // has the key.
    std::optional<std::u16string> Translate(std::u16string_view key) const;

private:
    const DictionaryGroup* FindGroup(std::u16string_view group) const;

    Core::VirtualFileMan& files;
    std::u16string folder = u"./language";
    std::vector<std::unique_ptr<LanguageInfo>> languages;
    const LanguageInfo* current = nullptr;
    std::vector<std::unique_ptr<DictionaryGroup>> groups;
    // Counts language selections, so a group read for a language that was switched away
    // from while it loaded is not appended.
    std::uint64_t selections = 0;
    mutable Threads::CriticalSection lock;
};

} // namespace Korvane::Text
