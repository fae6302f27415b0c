/*
 * Keeps every user profile and the shared common settings as XML files in one folder on the disk.
 * Init finds the folder, checks that it can be written, lists the profile names from its files and
 * reads the common file. Select resets the registered extensions and feeds each one its subtree of
 * the chosen file. Save and SaveCommon build a document with a Settings element and pass it to
 * WriteDocument, which writes a replacement file, syncs it, renames it over the target and syncs
 * the folder. Every read goes through ReadDocument, which records an unreadable file as a problem,
 * moves it aside and returns null so callers fall back to defaults.
 */
#include "io/profiles/Profile.h"

#include "core/collections/KeyValues.h"
#include "core/strings/String.h"
#include "io/DirectoryBrowser.h"
#include "io/Exception.h"
#include "io/HostFileSystem.h"
#include "io/KeyValuesXml.h"
#include "io/PhysFile.h"
#include "io/TextWriter.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"

#include <algorithm>
#include <cstdio>

namespace Korvane::Core
{

using Collections::KeyValues;

namespace
{

constexpr std::u16string_view ProfileExtension = u".user";
constexpr std::u16string_view CommonFile = u".common";
constexpr std::u16string_view ReplacementSuffix = u".tmp";
constexpr std::u16string_view DamagedSuffix = u".damaged";

// Files the manager itself leaves in the folder: a replacement cut short by a crash and
// damaged files kept aside. They name no profile.
bool IsOwnArtefact(std::u16string_view fileName)
{
    // Two forms match: a name ending in ".tmp" ("Anna.user.tmp"), and one whose last extension
    // begins with ".damaged", which also covers numbered copies such as "Anna.user.damaged3".
    if (fileName.size() >= ReplacementSuffix.size() &&
        fileName.substr(fileName.size() - ReplacementSuffix.size()) == ReplacementSuffix)
        return true;
    std::size_t dot = fileName.rfind(u'.');
    return dot != std::u16string_view::npos && fileName.substr(dot).starts_with(DamagedSuffix);
}

void CheckName(std::u16string_view name)
{
    // Checked before anything changes, so a bad name leaves the current profile as it was; the
    // exception is thrown as a pointer, like the others here.
    if (!IO::IsValidFileName(name))
        throw new IO::PathException(std::u16string(name), u"Not a valid profile name.");
}

} // namespace

Profile::Profile(VirtualFileMan& files)
    : files(files), commonSettings(std::make_unique<KeyValues>("common"))
{
}

Profile::~Profile() = default;

std::u16string Profile::NotWritable(std::u16string_view reason) const
{
    return u"The folder for user profiles \u00AB" + folder + u"\u00BB cannot be written: " +
           std::u16string(reason) + u".";
}

std::u16string Profile::PathOf(std::u16string_view name) const
{
    return folder + u"/" + std::u16string(name);
}

void Profile::Init(KeyValues& profilesSettings)
{
    // A missing "Directory" key gives "./user".
    folder = profilesSettings.GetWString("Directory", u"./user");
    try
    {
        // On the disk: profiles are written there, whatever a pack may hold.
        if (IO::HostFileSystem::GetAttributes(folder) != IO::FileState::Folder)
            files.CreateFolder(folder);
    }
    catch (Debug::Exception* cause)
    {
        // A failure to create the folder is wrapped so the message names the folder, with the
        // original exception kept as its cause.
        throw new Debug::Exception(NotWritable(u"it cannot be made"), cause);
    }
    // Found now rather than at the first save, where only a replacement file's name
    // would be told.
    std::u16string reason = IO::HostFileSystem::WhyFolderIsNotWritable(folder);
    // An empty reason means the folder can be written.
    if (!reason.empty())
        throw new Debug::Exception(NotWritable(reason));

    VirtualFileMan::ListingEntry entry;
    auto listing = files.OpenListing(folder, entry);
    // Without a listing no names are collected, and the common settings stay the empty tree from
    // the constructor.
    if (!listing)
        return;
    bool hasCommon = false;
    while (files.NextEntry(*listing, entry))
    {
        if (entry.kind != VirtualFileMan::ListingEntry::File)
            continue;
        // The common file is only noted here and is read after the listing is closed.
        if (entry.name == CommonFile)
        {
            hasCommon = true;
            continue;
        }
        if (IsOwnArtefact(entry.name))
            continue;
        // The name is cut at the last dot: "Anna.user" gives "Anna", "Anna.backup.user" gives
        // "Anna.backup", and a file with no dot keeps its whole name; a second file with the same
        // stem adds nothing, because AddName skips duplicates.
        std::size_t dot = entry.name.rfind(u'.');
        std::u16string name = dot == std::u16string::npos ? entry.name : entry.name.substr(0, dot);
        // An empty stem (a file named ".user") and the default profile are left out of the list.
        if (!name.empty() && name != DefaultProfile)
            AddName(name);
    }
    files.CloseListing(std::move(listing));

    // A damaged common file comes back null from ReadDocument, already moved aside, and the common
    // settings stay empty.
    if (hasCommon)
        if (auto document = ReadDocument(PathOf(CommonFile)))
            if (const IO::XmlNode* settings = document->GetRootElement()->Find(u"Settings"))
            {
                // A fresh tree, so only the values read from the file are kept; a file without a
                // Settings element leaves the tree as it was.
                commonSettings = std::make_unique<KeyValues>("common");
                IO::ReadTypedXml(*settings, *commonSettings);
            }
}

Profile::Extension* Profile::RegisterExtension(std::string_view name,
                                               std::unique_ptr<Extension> extension)
{
    // The name is set before Reset and later becomes the key of the extension's subtree in the
    // saved file; Select looks subtrees up by it.
    extension->name = name;
    extension->Reset();
    // The registry owns the extension; the registration order is the order of the subtrees that
    // Save writes.
    extensions.push_back(std::move(extension));
    return extensions.back().get();
}

Profile::Extension* Profile::FindExtension(std::string_view name) const
{
    // Linear search; when two extensions share a name, the first one registered is found.
    for (const auto& extension : extensions)
        if (extension->name == name)
            return extension.get();
    return nullptr;
}

void Profile::Select(std::u16string_view name)
{
    // Every extension is reset first, so a value missing from the file takes its default instead
    // of keeping the previous profile's value.
    CheckName(name);
    for (const auto& extension : extensions)
        extension->Reset();

    // Example: the name "Anna" with the folder "./user" gives "./user/Anna.user".
    std::u16string path = PathOf(std::u16string(name) + std::u16string(ProfileExtension));
    if (files.Exists(path))
    {
        // Null means the file was damaged; ReadDocument has moved it aside, so the code below
        // treats the profile as new.
        if (auto document = ReadDocument(path))
        {
            // fileName is set only once the file has been read; an extension without a subtree in
            // Settings keeps its reset values.
            fileName = name;
            const IO::XmlNode* root = document->GetRootElement();
            if (const IO::XmlNode* settingsElement = root->Find(u"Settings"))
            {
                auto settings = IO::FromTypedXml(*settingsElement);
                for (const auto& extension : extensions)
                    if (KeyValues* values = settings->Find(extension->name))
                        extension->Load(*values);
            }
            const IO::XmlNode* meta = root->Find(u"Meta");
            const std::u16string* metaName = meta ? meta->GetAttribute(u"Name") : nullptr;
            // Without a Meta element or its Name attribute, the display name becomes "Unknown
            // Profile".
            displayName = metaName ? *metaName : std::u16string(UnknownProfile);
            return;
        }
        // The damaged file is aside now: the profile starts again like a new one.
    }

    // A new or damaged profile starts from the default profile's values. Select("Anna") without
    // Anna.user loads "[default].user", or plain reset values when that file is missing too, then
    // adds "Anna" to the names and shows "Anna". The inner call never recurses again, because its
    // name is the default.
    if (name != DefaultProfile)
    {
        Select(DefaultProfile);
        AddName(name);
    }
    // Set after the inner Select, whose display name is overwritten here.
    displayName = name;
    fileName = name;
}

void Profile::Save()
{
    // Nothing is written until a Select or a Rename has set fileName.
    if (fileName.empty())
        throw new IO::PathException(folder, u"No profile selected.");
    KeyValues values("Values");
    for (const auto& extension : extensions)
    {
        std::unique_ptr<KeyValues> saved = extension->Save();
        // Renamed to the registered name so that Select can find the subtree; whatever name the
        // extension gave its tree is replaced.
        saved->SetName(extension->name);
        values.AppendChild(saved.release());
    }
    // The root is "Profile", with Settings and then Meta(Name), which is the layout Select reads
    // back.
    IO::XmlDocument document(u"Profile");
    IO::WriteTypedXml(values, *document.GetRoot()->AddChild(u"Settings"));
    document.GetRoot()->AddChild(u"Meta")->SetAttribute(u"Name", displayName);
    WriteDocument(PathOf(fileName + std::u16string(ProfileExtension)), document);
}

void Profile::SaveCommon()
{
    // Same layout as a profile file, but without a Meta element.
    IO::XmlDocument document(u"Profile");
    IO::WriteTypedXml(*commonSettings, *document.GetRoot()->AddChild(u"Settings"));
    WriteDocument(PathOf(CommonFile), document);
}

void Profile::DeleteCurrent()
{
    // The name leaves the list even when no file exists; the file is deleted only if a name is set
    // and a plain file stands at its path.
    RemoveName(fileName);
    std::u16string path = PathOf(fileName + std::u16string(ProfileExtension));
    if (!fileName.empty() && files.GetState(path) == IO::FileState::File)
        files.Delete(path);
}

void Profile::Rename(std::u16string_view newName)
{
    CheckName(newName);
    // The old name is kept so that its file can be deleted after the save.
    std::u16string oldFileName = fileName;
    RemoveName(oldFileName);
    displayName = newName;
    fileName = newName;
    AddName(newName);
    // Saved before the old file is touched: if Save throws, the old file is still on the disk.
    Save();
    std::u16string oldPath = PathOf(oldFileName + std::u16string(ProfileExtension));
    // Skipped when there was no old name, or when the name is unchanged, which would delete the
    // file just written.
    if (!oldFileName.empty() && oldFileName != fileName &&
        files.GetState(oldPath) == IO::FileState::File)
        files.Delete(oldPath);
}

KeyValues& Profile::Internal()
{
    // Stored in the common settings, so it is written by SaveCommon and shared by all profiles.
    return *commonSettings->Lookup("Internal", true);
}

std::vector<std::u16string> Profile::TakeProblems()
{
    std::vector<std::u16string> taken;
    // Swapping leaves problems empty, so each report is handed out once.
    taken.swap(problems);
    return taken;
}

void Profile::AddName(std::u16string_view name)
{
    // The linear check keeps the names unique and in the order they were first added.
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
}

void Profile::RemoveName(std::u16string_view name)
{
    // Erase-remove drops every copy of the name; an absent name changes nothing.
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

std::unique_ptr<IO::XmlDocument> Profile::ReadDocument(const std::u16string& path)
{
    try
    {
        // Any Debug::Exception from opening or parsing, and a document without a root element, end
        // in the catch below; other exception types pass through.
        auto file = files.Open(path, IO::OpenFlags::Read);
        auto document = std::make_unique<IO::XmlDocument>(*file);
        if (!document->GetRootElement())
            throw new Debug::Exception(u"The file holds no XML element.");
        return document;
    }
    catch (Debug::Exception* cause)
    {
        // The report chains the cause, so its text gives both the path and the original failure;
        // it is kept for TakeProblems and printed to stderr as UTF-8.
        Debug::Exception report(
            u"Damaged profile file «" + path + u"» was put aside; defaults are used.", cause);
        std::u16string text = report.Describe();
        problems.push_back(text);
        std::fprintf(stderr, "%s\n", Strings::ToUtf8(text).c_str());

        // Keep the damaged file under a name no other file has.
        std::u16string aside = path + std::u16string(DamagedSuffix);
        // Numbering starts at 2 after the plain name: when "x.user.damaged" is taken, the file
        // goes to "x.user.damaged2", then "x.user.damaged3"; Init skips all of these names.
        for (int number = 2; files.GetState(aside) != IO::FileState::Missing; ++number)
            aside = path + std::u16string(DamagedSuffix) + Strings::FormatIntWide(number);
        IO::HostFileSystem::ReplaceFile(path, aside);
        return nullptr;
    }
}

void Profile::WriteDocument(const std::u16string& path, const IO::XmlDocument& document)
{
    // "./user/Anna.user" is first written as "./user/Anna.user.tmp".
    std::u16string replacement = path + std::u16string(ReplacementSuffix);
    try
    {
        auto file = files.Open(replacement, IO::OpenFlags::Write | IO::OpenFlags::Create);
        IO::TextWriter writer(*file);
        document.Save(writer);
        // Files on the host are synced to the disk; other files can only be flushed.
        if (auto* hostFile = dynamic_cast<IO::PhysFile*>(file.get()))
            hostFile->SyncToDisk();
        else
            file->Flush();
    }
    catch (Debug::Exception* cause)
    {
        // The partial replacement is removed, and the folder's own reason, when it has one,
        // replaces the generic message about this file.
        IO::HostFileSystem::DeleteFile(replacement);
        std::u16string reason = IO::HostFileSystem::WhyFolderIsNotWritable(folder);
        throw new Debug::Exception(
            NotWritable(reason.empty() ? u"the file «" + path + u"» cannot be saved" : reason),
            cause);
    }
    catch (...)
    {
        // Any other exception also removes the replacement before it propagates.
        IO::HostFileSystem::DeleteFile(replacement);
        throw;
    }
    // The file was closed when the try block ended, so a finished file is renamed; the target
    // stays untouched until this rename.
    if (!IO::HostFileSystem::ReplaceFile(replacement, path))
    {
        IO::HostFileSystem::DeleteFile(replacement);
        throw new Debug::Exception(NotWritable(u"the file «" + path + u"» cannot be replaced"));
    }
    // The rename itself is put on the disk too: until then a power loss could bring the
    // old name back.
    if (!IO::HostFileSystem::SyncFolder(folder))
        throw new Debug::Exception(NotWritable(u"the file «" + path + u"» cannot be put on the disk"));
}

} // namespace Korvane::Core
