/*
 * Holds the languages read at launch and the chain of loaded dictionary groups, all behind one
 * lock. Initialise reads each language file into a LanguageInfo and places it with AddLanguage.
 * SelectLanguage sets the current language and empties the chain. LoadGroup reads a group's files
 * without the lock and appends the group only if no selection came in between. Translate searches
 * the chain in load order.
 */
#include "platform/text/LanguageDictionary.h"

#include "core/collections/KeyValues.h"
#include "io/DirectoryBrowser.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "platform/text/XmlElements.h"

namespace Korvane::Text
{

LanguageDictionary::LanguageDictionary(Core::VirtualFileMan& files) : files(files) {}

LanguageDictionary::~LanguageDictionary() = default;

void LanguageDictionary::Initialise(Collections::KeyValues& settings)
{
    // Kept because LoadGroup opens dictionary paths relative to this folder.
    folder = settings.GetWString("Directory", u"./language");
    IO::DirectoryBrowser browser(files, folder);
    for (std::size_t index = 0; index < browser.GetFileCount(); ++index)
    {
        const std::u16string& name = browser.GetFileName(index);
        // Only files named language*.xml describe a language; every other file in the folder is
        // skipped.
        if (!name.starts_with(u"language") || !name.ends_with(u".xml"))
            continue;
        const std::unique_ptr<IO::IFile> file = browser.OpenFile(name, IO::OpenFlags::Read);
        const IO::XmlDocument document(*file);
        if (const IO::XmlNode* root = FirstElement(document.GetRoot()))
            AddLanguage(LanguageInfo::Read(*root));
    }
}

void LanguageDictionary::AddLanguage(std::unique_ptr<LanguageInfo> language)
{
    const Threads::Guard guard(lock);
    // Example: with [original A, translation B], a new translation C steps past A and goes in
    // before B, giving [A, C, B]; a new original goes to the front.
    auto position = languages.begin();
    if (!language->original)
        while (position != languages.end() && (*position)->original)
            ++position;
    languages.insert(position, std::move(language));
}

const LanguageInfo* LanguageDictionary::GetCurrentLanguage() const
{
    const Threads::Guard guard(lock);
    return current;
}

void LanguageDictionary::SelectLanguage(std::u16string_view name)
{
    const Threads::Guard guard(lock);
    groups.clear();
    // A LoadGroup still reading for the old language sees that the count changed and drops its
    // group.
    ++selections;
    current = nullptr;
    // The loop does not stop at a match, so of two languages with one name, the later in the list
    // becomes current.
    for (const auto& language : languages)
        if (language->name == name)
            current = language.get();
}

// Callers hold the lock.
const DictionaryGroup* LanguageDictionary::FindGroup(std::u16string_view group) const
{
    for (const auto& loaded : groups)
        if (loaded->GetName() == group)
            return loaded.get();
    return nullptr;
}

bool LanguageDictionary::IsGroupLoaded(std::u16string_view group) const
{
    const Threads::Guard guard(lock);
    return FindGroup(group) != nullptr;
}

void LanguageDictionary::LoadGroup(std::u16string_view name)
{
    const LanguageInfo* language;
    std::uint64_t selection;
    {
        const Threads::Guard guard(lock);
        if (FindGroup(name))
            return;
        // Copied under the lock so the reading below can run without it.
        language = current;
        selection = selections;
    }

    // The files are read without the lock, so lookups go on meanwhile.
    auto group = std::make_unique<DictionaryGroup>(std::u16string(name));
    if (language)
        for (const LanguageInfo::Dictionary& dictionary : language->dictionaries)
        {
            if (dictionary.group != name)
                continue;
            for (const std::u16string& path : dictionary.files)
            {
                const std::unique_ptr<IO::IFile> file =
                    files.Open(folder + u"/" + path, IO::OpenFlags::Read);
                const IO::XmlDocument document(*file);
                if (const IO::XmlNode* root = FirstElement(document.GetRoot()))
                    group->ReadEntries(*root);
            }
        }

    const Threads::Guard guard(lock);
    // Checked again because, while the files were read, another thread may have loaded this group
    // or a switch may have emptied the chain.
    if (selection == selections && !FindGroup(name))
        groups.push_back(std::move(group));
}

std::optional<std::u16string> LanguageDictionary::Translate(std::u16string_view key) const
{
    const Threads::Guard guard(lock);
    if (groups.empty())
        return std::u16string(NoDictionaryLoaded);
    for (const auto& group : groups)
        if (const DictionaryGroup::Value* value = group->Find(key))
            return *value;
    return std::u16string(StringNotFound);
}

} // namespace Korvane::Text
