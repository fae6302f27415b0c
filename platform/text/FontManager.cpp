/*
 * Collects FaceEntry objects from font description files and answers face lookups. LoadFolder
 * parses each .xml file of a folder. ReadDescription keeps each file's faces under the lock,
 * skipping faces without a file and duplicates, then points defaultFace at the face FindFace gives
 * for the default family. FindFace picks an entry with FindEntry, opens it on the shared FreeType
 * library and adds the caller's reference.
 */
#include "platform/text/FontManager.h"

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "io/DirectoryBrowser.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "platform/text/FaceEntry.h"
#include "platform/text/FontFace.h"
#include "platform/text/XmlElements.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Korvane::Text
{

FontManager::FontManager(Core::VirtualFileMan& files) : files(files) {}

FontManager::~FontManager()
{
    // Order matters: the default face's reference and the entries' faces go first, then FreeType,
    // whose closing would close any face still open.
    if (defaultFace)
        defaultFace->Release();
    entries.clear();
    if (library)
        FT_Done_FreeType(library);
}

void FontManager::StartLibrary()
{
    if (library)
        return;
    if (FT_Init_FreeType(&library) != 0)
    {
        // library is left null on failure, so a later call tries to start FreeType again.
        library = nullptr;
        throw new Debug::Exception(u"Cannot initialise the font library.");
    }
}

void FontManager::Initialise(Collections::KeyValues& settings)
{
    StartLibrary();
    if (const char16_t* folder = settings.GetWString("Default Folder", nullptr))
        LoadFolder(folder);
}

void FontManager::LoadFolder(std::u16string_view folder)
{
    if ((files.GetState(folder) & IO::FileState::Folder) == 0)
        throw new Debug::Exception(u"Invalid path: \"" + std::u16string(folder) + u"\"");
    try
    {
        IO::DirectoryBrowser browser(files, folder);
        for (std::size_t index = 0; index < browser.GetFileCount(); ++index)
        {
            const std::u16string& name = browser.GetFileName(index);
            if (!name.ends_with(u".xml"))
                continue;
            const std::unique_ptr<IO::IFile> file = browser.OpenFile(name, IO::OpenFlags::Read);
            const IO::XmlDocument document(*file);
            if (const IO::XmlNode* root = FirstElement(document.GetRoot()))
                ReadDescription(*root, folder);
        }
    }
    catch (Debug::Exception* cause)
    {
        // Any engine exception from a file is wrapped with the folder name, so the first bad file
        // ends the loading of the rest.
        throw new Debug::Exception(
            u"Errors loading Face data from path: «" + std::u16string(folder) + u"»", cause);
    }
}

void FontManager::ReadDescription(const IO::XmlNode& root, std::u16string_view folder)
{
    if (root.GetName() != u"Fonts")
        return;
    {
        const Threads::Guard guard(lock);
        for (const IO::XmlNode* family = FirstChildNamed(root, u"Family"); family;
             family = NextSiblingNamed(*family, u"Family"))
        {
            const std::u16string* familyName = family->GetAttribute(u"name");
            if (!familyName)
                continue;
            for (const IO::XmlNode* face = FirstChildNamed(*family, u"Face"); face;
                 face = NextSiblingNamed(*face, u"Face"))
            {
                std::unique_ptr<FaceEntry> entry = FaceEntry::Read(*face, *familyName, folder);
                // A face with no file attribute cannot be opened, so it is not kept.
                if (!entry->GetPath())
                    continue;
                bool duplicate = false;
                // Each new face is compared with every entry kept so far, of any family, so the
                // first description of a face wins.
                for (const auto& listed : entries)
                    duplicate = duplicate || listed->Duplicates(*entry);
                if (!duplicate)
                    entries.push_back(std::move(entry));
            }
        }
    }
    // This runs after the lock's block has ended, since FindFace takes the lock itself.
    if (const std::u16string* defaultFamily = root.GetAttribute(u"default"))
    {
        FontFace* previous = defaultFace;
        // The reference FindFace adds becomes defaultFace's own. The previous default is released
        // only afterward, so a default that stays the same face keeps its count above zero.
        defaultFace = FindFace(u"", *defaultFamily);
        if (previous)
            previous->Release();
    }
}

FaceEntry* FontManager::FindEntry(std::u16string_view style, std::u16string_view family) const
{
    std::u16string wanted(style);
    // The style asked for is lowercased (ASCII letters only); entry styles are compared as stored.
    for (char16_t& character : wanted)
        if (character >= u'A' && character <= u'Z')
            character = char16_t(character - u'A' + u'a');
    if (wanted == u"normal")
        wanted.clear();
    const std::size_t firstSpace = wanted.find(u' ');
    const std::u16string_view firstWord = std::u16string_view(wanted).substr(0, firstSpace);

    FaceEntry* fallback = nullptr;
    for (const auto& entry : entries)
    {
        if (entry->GetFamily() != family)
            continue;
        // fallback becomes the family's first entry, then any later entry with no style.
        if (!fallback || entry->GetStyle().empty())
            fallback = entry.get();
        // With no style wanted, the family's first entry is returned at once.
        if (firstWord.empty())
            return fallback;
        // This is a substring test of the first word only. The remaining words must then stand as
        // whole words in the entry's style.
        if (entry->GetStyle().find(firstWord) == std::u16string::npos)
            continue;
        if (firstSpace == std::u16string::npos)
            return entry.get();
        if (EveryWordFound(std::u16string_view(wanted).substr(firstSpace + 1), entry->GetStyle()))
            return entry.get();
    }
    return fallback;
}

FontFace* FontManager::FindFace(std::u16string_view style, std::u16string_view family)
{
    const Threads::Guard guard(lock);
    FontFace* found = defaultFace;
    if (!family.empty())
        if (FaceEntry* entry = FindEntry(style, family))
        {
            StartLibrary();
            found = &entry->Open(library);
        }
    if (found)
        found->AddReference();
    return found;
}

std::unique_ptr<SizedFont>
FontManager::CreateSizedFont(FontSize size, const FontTransform& transform, FontFace& chain) const
{
    return std::make_unique<SizedFont>(chain, size, transform);
}

} // namespace Korvane::Text
