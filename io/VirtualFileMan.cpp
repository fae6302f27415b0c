/*
 * Resolves normalised paths first against the host file system and then against the directory
 * trees of mounted packs, and opens, deletes, creates and lists through whichever of them answers.
 * GetState, Open, Delete and OpenListing normalise their path before FindPacked or RestOf compare
 * it with a mount point. Mount reads a pack's header and directory once into a MountedFolder.
 * Later reads of its files go through handles from that mount's pool, taken by Open and given back
 * by VirtualFile. Listings collect packed children when opened and walk the host folder lazily.
 */
#include "io/VirtualFileMan.h"

#include "core/collections/KeyValues.h"
#include "core/strings/String.h"
#include "io/Exception.h"
#include "io/HostFileSystem.h"
#include "io/HostFolderSearch.h"
#include "io/PackDirectoryReader.h"
#include "io/PackFormat.h"
#include "io/PackWriter.h"
#include "io/PhysFile.h"
#include "io/VirtualFile.h"

#include <cstdio>
#include <cstring>

namespace Korvane::Core
{

using IO::FileState;
using IO::HostFileSystem;
using IO::OpenFlags;
using IO::PathException;

namespace
{

std::u16string Normalised(std::u16string_view path)
{
    std::u16string copy(path);
    VirtualFileMan::NormalisePath(copy);
    return copy;
}

// The path up to, not including, its last '/'; empty when it holds none.
std::u16string_view ParentOf(std::u16string_view path)
{
    std::size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Pack directory

const VirtualFileMan::MountedFolder::Element*
VirtualFileMan::MountedFolder::Folder::Lookup(std::u16string_view rest) const
{
    // Walks down one component at a time. A component before a '/' that names a child folder moves
    // into it, while one naming a file ends the search with null. For "a/b.txt" the walk enters
    // folder a, then looks up b.txt among its children.
    const Folder* folder = this;
    for (;;)
    {
        std::size_t slash = rest.find(u'/');
        if (slash != std::u16string_view::npos && slash >= 1)
        {
            std::u16string_view component = rest.substr(0, slash);
            const Element* match = nullptr;
            for (const auto& child : folder->children)
                if (child->GetName() == component)
                {
                    match = child.get();
                    break;
                }
            // With no child of that name, or with a leading '/', the whole rest, slashes included,
            // is compared against the children below; only a child named exactly so matches.
            if (match)
            {
                if (!match->IsFolder())
                    return nullptr;
                folder = static_cast<const Folder*>(match);
                rest = rest.substr(slash + 1);
                continue;
            }
        }
        for (const auto& child : folder->children)
            if (child->GetName() == rest)
                return child.get();
        return nullptr;
    }
}

VirtualFileMan::MountedFolder::MountedFolder(VirtualFileMan& manager, std::u16string mountPoint,
                                             std::u16string packPath)
    : manager(manager), root(std::move(mountPoint)), packPath(std::move(packPath))
{
}

VirtualFileMan::MountedFolder::~MountedFolder() = default;

VirtualFileMan::MountedFolder::PackHandle* VirtualFileMan::MountedFolder::TakeHandle()
{
    // Under the mount's lock, a handle is claimed by swapping its free flag from true to false, so
    // each handle goes to one borrower at a time.
    Threads::Guard guard(lock);
    for (auto& handle : pool)
    {
        bool expected = true;
        if (handle->free.compare_exchange_strong(expected, false))
            return handle.get();
    }
    // No handle is free, so a new one opens its own stream on the pack and starts out taken, since
    // free defaults to false. The pool only grows, and its handles keep their addresses because
    // each is held by unique_ptr.
    auto handle = std::make_unique<PackHandle>();
    handle->file = std::make_unique<IO::PhysFile>(&manager, packPath, OpenFlags::Read);
    pool.push_back(std::move(handle));
    return pool.back().get();
}

bool VirtualFileMan::MountedFolder::RestOf(std::u16string_view path,
                                           std::u16string_view& rest) const
{
    const std::u16string& name = root.GetName();
    if (path.size() < name.size() || path.compare(0, name.size(), name) != 0)
        return false;
    // Only a '/' right after the mount point separates it from the rest: the mount
    // "./pack" must not answer for "./packs/a".
    if (path.size() > name.size() && path[name.size()] != u'/')
        return false;
    // For the mount point "./pack", the path "./pack" gives an empty rest and "./pack/a/b" gives
    // "a/b", with the separator skipped.
    rest = path.size() > name.size() ? path.substr(name.size() + 1) : std::u16string_view();
    return true;
}

// ---------------------------------------------------------------------------------------
// Manager

VirtualFileMan::VirtualFileMan() = default;
VirtualFileMan::~VirtualFileMan() = default;
VirtualFileMan::FolderListing::FolderListing() = default;
VirtualFileMan::FolderListing::~FolderListing() = default;

void VirtualFileMan::NormalisePath(std::u16string& path)
{
    // A path not already starting with "./" gets it in front: "a/b" becomes "./a/b", and "//a"
    // becomes ".///a", which the next step collapses to "./a".
    if (path.size() < 2 || path[0] != u'.' || path[1] != u'/')
        path.insert(0, u"./");

    // "//" and then "/./" collapse to "/", in one pass each; removing a "/./" can only
    // form a new one at the end of what has been kept, so the kept text is checked there.
    std::u16string kept;
    kept.reserve(path.size());
    // A '/' right after a kept '/' is dropped, so "./a//b" becomes "./a/b".
    for (char16_t character : path)
        if (!(character == u'/' && !kept.empty() && kept.back() == u'/'))
            kept.push_back(character);
    path.clear();
    for (char16_t character : kept)
    {
        std::size_t length = path.size();
        // On a '/' after "/.", the '.' is taken back and the '/' skipped, so "./a/./b" gives
        // "./a/b". The leading "./" survives because its '.' has no '/' before it.
        if (character == u'/' && length >= 2 && path[length - 1] == u'.' &&
            path[length - 2] == u'/')
        {
            path.pop_back();
            continue;
        }
        path.push_back(character);
    }

    // Each pass removes the first "../" together with the component before it. For "./a/b/../c",
    // climb is 6 and backTo is 3, so the five characters "/b/.." go, giving "./a/c".
    for (std::size_t climb = path.find(u"../"); climb != std::u16string::npos;
         climb = path.find(u"../"))
    {
        // The parent's separator: the last '/' at or before climb - 2.
        std::size_t backTo = std::u16string::npos;
        if (climb >= 2)
            backTo = path.rfind(u'/', climb - 2);
        // For "./../x", climb is 2 and no '/' lies at or before index 0, so the path would climb
        // above "./".
        if (backTo == std::u16string::npos)
            throw new PathException(path, u"Path leads above its first folder.");
        path.erase(backTo, climb - backTo + 2);
    }
}

VirtualFileMan::Found VirtualFileMan::FindPacked(std::u16string_view path) const
{
    // Mounts are tried in the order they were added, and the first whose tree holds the rest
    // answers.
    for (const auto& mount : mounts)
    {
        std::u16string_view rest;
        if (!mount->RestOf(path, rest))
            continue;
        if (const MountedFolder::Element* element = mount->GetRoot().Lookup(rest))
            return {mount.get(), element};
    }
    return {};
}

std::uint32_t VirtualFileMan::GetState(std::u16string_view path) const
{
    return StateOfNormalised(Normalised(path));
}

std::uint32_t VirtualFileMan::StateOfNormalised(const std::u16string& normalised) const
{
    // A host entry's attributes are returned as they are, so a loose file hides a packed one at
    // the same path.
    std::uint32_t host = HostFileSystem::GetAttributes(normalised);
    if (host != FileState::Missing)
        return host;
    Found found = FindPacked(normalised);
    if (!found.element)
        return FileState::Missing;
    return found.element->IsFolder() ? FileState::PackedFolder : FileState::PackedFile;
}

bool VirtualFileMan::Exists(std::u16string_view path) const
{
    // States are bit sets, and only the File bit is tested here.
    return (GetState(path) & FileState::File) != 0;
}

std::unique_ptr<IO::IFile> VirtualFileMan::Open(std::u16string_view path, std::int32_t flags)
{
    std::u16string normalised = Normalised(path);
    std::uint32_t state = StateOfNormalised(normalised);

    if (state & FileState::File)
    {
        // An existing path opened with CreateNew is refused, whether it is a host file or a packed
        // one.
        if (flags & OpenFlags::CreateNew)
            throw new PathException(normalised, u"File already exist.");
        if (flags & OpenFlags::Write)
        {
            if (state & FileState::InPack)
                EnsureFile(normalised);
            return std::make_unique<IO::PhysFile>(this, normalised, flags);
        }
        // Reading a packed file gives a VirtualFile over its slice of the pack, with a handle
        // taken from the mount that holds it; the handle stays lent until that object is
        // destroyed.
        if (state & FileState::InPack)
        {
            Found found = FindPacked(normalised);
            if (found.element && !found.element->IsFolder())
            {
                const auto& file = static_cast<const MountedFolder::File&>(*found.element);
                return std::make_unique<IO::VirtualFile>(
                    this, normalised, found.mount->TakeHandle(), file.GetOffset(), file.GetSize());
            }
        }
        return std::make_unique<IO::PhysFile>(this, normalised, flags);
    }

    // For a missing file, Create acts as CreateNew; without either flag the open fails.
    if (flags & OpenFlags::Create)
        flags |= OpenFlags::CreateNew;
    if (!(flags & OpenFlags::CreateNew))
        throw new PathException(normalised, u"File does not exist.");
    // The parent must exist as a folder, on the host or in a pack; for "./save/new.txt" it is
    // "./save". A parent found only in a pack is created on the host so that the new file can be
    // written there.
    std::u16string parent(ParentOf(normalised));
    std::uint32_t parentState = GetState(parent);
    if (parentState == FileState::Missing || !(parentState & FileState::Folder))
        throw new PathException(normalised, u"File's path does not exist.");
    if (parentState & FileState::InPack)
        CreateFolder(parent);
    return std::make_unique<IO::PhysFile>(this, normalised, flags);
}

void VirtualFileMan::Delete(std::u16string_view path)
{
    std::u16string normalised = Normalised(path);
    std::uint32_t state = GetState(normalised);
    if (state == FileState::Missing)
        throw new PathException(normalised, u"File does not exist.");
    // Files found only in a pack are left in place and no error is raised.
    if (state & FileState::InPack)
        return;
    if (!HostFileSystem::DeleteFile(normalised))
        throw new PathException(normalised, u"Could not delete file.");
}

void VirtualFileMan::CreateFolder(std::u16string_view path)
{
    // If creating the folder fails, its parent is created the same way first and the folder is
    // tried once more. The recursion stops at a path without '/', such as ".", whose parent is
    // empty.
    if (HostFileSystem::CreateFolder(path) != HostFileSystem::CreateResult::Failed)
        return;
    std::u16string_view parent = ParentOf(path);
    if (!parent.empty() && parent != path)
        CreateFolder(parent);
    if (HostFileSystem::CreateFolder(path) == HostFileSystem::CreateResult::Failed)
        throw new PathException(std::u16string(path), u"Could not create folder!");
}

void VirtualFileMan::EnsureFile(std::u16string_view)
{
    throw new Debug::Exception(
        u"Not implemented: void VirtualFileMan::EnsureFile(const wchar_t *)");
}

// ---------------------------------------------------------------------------------------
// Pack files

bool VirtualFileMan::Mount(std::u16string_view packPath)
{
    // Only a path whose state has the File bit is considered.
    std::uint32_t state = GetState(packPath);
    if (state == FileState::Missing || !(state & FileState::File))
        return false;
    std::u16string pathAsGiven(packPath);
    IO::PhysFile file(this, pathAsGiven, OpenFlags::Read);
    // A file shorter than the signature, or with a different signature, is not taken as a pack and
    // mounts nothing.
    if (file.GetSize() < IO::PackFormat::SignatureLength)
        return false;
    char signature[IO::PackFormat::SignatureLength];
    file.Read(signature, IO::PackFormat::SignatureLength);
    if (std::memcmp(signature, IO::PackFormat::Signature, IO::PackFormat::SignatureLength) != 0)
        return false;
    std::uint8_t offsetBytes[4];
    file.Read(offsetBytes, 4);
    // The four bytes after the signature are the data offset, least significant byte first; the
    // directory reader receives it.
    std::uint32_t dataOffset = std::uint32_t(offsetBytes[0]) | std::uint32_t(offsetBytes[1]) << 8 |
                               std::uint32_t(offsetBytes[2]) << 16 |
                               std::uint32_t(offsetBytes[3]) << 24;

    // The pack mounts at its own folder: "./data/base.nfpacked" answers for paths under "./data",
    // and a name without any '/' mounts at ".".
    std::u16string mountPoint(ParentOf(pathAsGiven));
    if (pathAsGiven.find(u'/') == std::u16string::npos)
        mountPoint = u".";
    auto mount = std::make_unique<MountedFolder>(*this, mountPoint, pathAsGiven);
    // If reading the directory raises, the new mount is destroyed on unwinding and never joins the
    // list. The local file closes on return; later reads use handles of their own through
    // TakeHandle.
    IO::PackDirectoryReader(file, dataOffset).Read(mount->GetRoot());
    mounts.push_back(std::move(mount));
    return true;
}

void VirtualFileMan::MountFromSettings(const Collections::KeyValues* files)
{
    if (!files)
        return;
    const Collections::KeyValues* list = files->Find("MountIfPossible");
    if (!list)
        return;
    for (const Collections::KeyValues* child = list->FirstChild(); child;
         child = child->NextSibling())
    {
        std::u16string text;
        // Values of any other type leave text empty.
        if (child->Type() == Collections::ValueType::WString && child->WStringValue())
            text = child->WStringValue();
        else if (child->Type() == Collections::ValueType::String && child->StringValue())
            text = Strings::Widen(child->StringValue());
        // Only names whose state equals FileState::File are mounted; all others, missing ones
        // included, are passed over without a message.
        if (GetState(text) != FileState::File)
            continue;
        try
        {
            // A false return, for a file that is no pack, is ignored as well.
            Mount(text);
        }
        catch (Debug::Exception* cause)
        {
            // Mounting is "if possible": a damaged pack is told and left out, and what it
            // would have held is read from the loose files, when they are there.
            Debug::Exception report(u"The pack \u00AB" + text +
                                        u"\u00BB is damaged and was skipped; loose files are used.",
                                    cause);
            // The report, carrying the caught error as its cause, goes to standard error as UTF-8,
            // and the loop goes on with the next name.
            std::fprintf(stderr, "%s\n", Strings::ToUtf8(report.Describe()).c_str());
        }
    }
}

void VirtualFileMan::Pack(std::u16string_view folderPath)
{
    IO::PackWriter(*this, folderPath).Write();
}

// ---------------------------------------------------------------------------------------
// Folder listings

std::unique_ptr<VirtualFileMan::FolderListing> VirtualFileMan::OpenListing(std::u16string_view path,
                                                                           ListingEntry& entry)
{
    std::u16string normalised = Normalised(path);
    auto listing = std::make_unique<FolderListing>();
    // Every mount that covers the path adds the children of its matching folder. A folder present
    // in several packs therefore lists each pack's entries in mount order, with no names merged.
    for (const auto& mount : mounts)
    {
        std::u16string_view rest;
        if (!mount->RestOf(normalised, rest))
            continue;
        const MountedFolder::Folder* folder = nullptr;
        // The path is the mount point itself and rest is empty, so the pack's root is listed.
        if (normalised.size() == mount->GetRoot().GetName().size())
            folder = &mount->GetRoot();
        else if (const MountedFolder::Element* element = mount->GetRoot().Lookup(rest))
            if (element->IsFolder())
                folder = static_cast<const MountedFolder::Folder*>(element);
        if (folder)
            for (const auto& child : folder->GetChildren())
                listing->packedEntries.push_back(child.get());
    }
    // Host entries are read only when the path's host attributes are exactly Folder.
    if (HostFileSystem::GetAttributes(normalised) == FileState::Folder)
        listing->hostFolder = normalised;
    if (listing->hostFolder.empty() && listing->packedEntries.empty())
    {
        // Missing only when neither a pack nor the host has the folder; otherwise entry gets kind
        // Folder and no name.
        entry = {ListingEntry::Missing, {}, 0};
        return nullptr;
    }
    entry = {ListingEntry::Folder, {}, 0};
    return listing;
}

bool VirtualFileMan::NextEntry(FolderListing& listing, ListingEntry& entry)
{
    // All packed entries come first; their element pointers point into the mounts' directory
    // trees.
    if (listing.nextPacked < listing.packedEntries.size())
    {
        const MountedFolder::Element* element = listing.packedEntries[listing.nextPacked++];
        if (element->IsFolder())
            entry = {ListingEntry::Folder, element->GetName(), 0};
        else
            entry = {ListingEntry::File, element->GetName(),
                     static_cast<const MountedFolder::File*>(element)->GetSize()};
        return true;
    }
    if (!listing.hostFolder.empty())
    {
        // The host search starts only once the packed entries are used up.
        if (!listing.hostSearch)
            listing.hostSearch = std::make_unique<IO::HostFolderSearch>(listing.hostFolder);
        IO::HostFolderSearch::Entry hostEntry;
        if (listing.hostSearch->Next(hostEntry))
        {
            entry = {hostEntry.isFolder ? ListingEntry::Folder : ListingEntry::File,
                     std::move(hostEntry.name), hostEntry.size};
            return true;
        }
    }
    // Nothing is left, so the entry is cleared to None.
    entry = {ListingEntry::None, {}, 0};
    return false;
}

void VirtualFileMan::CloseListing(std::unique_ptr<FolderListing> listing)
{
    // Destroying the listing also ends any host search it started.
    listing.reset();
}

} // namespace Korvane::Core
