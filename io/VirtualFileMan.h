#pragma once
// The one door to every file of the program. Paths are wide, relative to the working
// folder, with '/' as separator; NormalisePath brings each into one form beginning
// with "./". A path names a host file or folder, a file or folder inside a mounted
// pack file (".nfpacked"), or nothing; host entries win over packed ones, and earlier
// mounts over later ones. The manager also writes pack files from host folders and
// lists folders (packed entries first, then host entries).
//
// Mounts are added at launch, before the worker threads start, and never change
// afterwards, so lookups read the mount list without a lock. Each mount keeps a pool
// of open handles on its pack file, guarded by the mount's own lock, so reads of
// different packed files never share a stream position.

#include "core/threading/CriticalSection.h"
#include "io/IFile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::IO
{
class HostFolderSearch;
class PhysFile;
} // namespace Korvane::IO

namespace Korvane::Core
{

class VirtualFileMan
{
public:
    // One mounted pack: its directory, read once at mount time, and its handle pool.
    class MountedFolder
    {
    public:
        class Element
        {
        public:
            explicit Element(std::u16string name) : name(std::move(name)) {}
            virtual ~Element() = default;
            virtual bool IsFolder() const = 0;
            const std::u16string& GetName() const { return name; }

        private:
            std::u16string name;
        };

        class File : public Element
        {
        public:
            File(std::u16string name, std::uint32_t offset, std::uint32_t size)
                : Element(std::move(name)), offset(offset), size(size)
            {
            }
            bool IsFolder() const override { return false; }
            std::uint32_t GetOffset() const { return offset; } // absolute in the pack
            std::uint32_t GetSize() const { return size; }

        private:
            std::uint32_t offset;
            std::uint32_t size;
        };

        class Folder : public Element
        {
        public:
            using Element::Element;
            bool IsFolder() const override { return true; }
            const std::vector<std::unique_ptr<Element>>& GetChildren() const { return children; }
            void Append(std::unique_ptr<Element> child) { children.push_back(std::move(child)); }
            // Lookup of a '/'-separated rest path below this folder (case-sensitive).
            const Element* Lookup(std::u16string_view rest) const;

        private:
            std::vector<std::unique_ptr<Element>> children;
        };

        // An open file on the pack, lent to one VirtualFile at a time.
        struct PackHandle
        {
            std::unique_ptr<IO::PhysFile> file;
            std::atomic<bool> free{false};
        };

        MountedFolder(VirtualFileMan& manager, std::u16string mountPoint, std::u16string packPath);
        ~MountedFolder();
        MountedFolder(const MountedFolder&) = delete;
        MountedFolder& operator=(const MountedFolder&) = delete;

        Folder& GetRoot() { return root; }
        const Folder& GetRoot() const { return root; }
        const std::u16string& GetPackPath() const { return packPath; }
        // The first free handle, or a new one; given back by setting its free flag.
        PackHandle* TakeHandle();
        // The part of a normalised path below this mount, or false when the path is not
        // under the mount point.
        bool RestOf(std::u16string_view path, std::u16string_view& rest) const;

    private:
        VirtualFileMan& manager;
        Folder root;
        std::u16string packPath;
        std::vector<std::unique_ptr<PackHandle>> pool;
        Threads::CriticalSection lock;
    };

    struct ListingEntry
    {
        enum Kind : std::uint32_t
        {
            None = 0,
            File = 1,
            Folder = 2,
            Missing = 0x80000000,
        };
        std::uint32_t kind = None;
        std::u16string name;
        std::uint32_t size = 0;
    };

    // The state of one folder listing, owned by the caller from OpenListing to
    // CloseListing.
    class FolderListing
    {
    public:
        FolderListing();
        ~FolderListing();
        FolderListing(const FolderListing&) = delete;
        FolderListing& operator=(const FolderListing&) = delete;

    private:
        friend class VirtualFileMan;
        std::u16string hostFolder; // empty when the path is no host folder
        std::unique_ptr<IO::HostFolderSearch> hostSearch;
        std::vector<const MountedFolder::Element*> packedEntries;
        std::size_t nextPacked = 0;
    };

    VirtualFileMan();
    ~VirtualFileMan();
    VirtualFileMan(const VirtualFileMan&) = delete;
    VirtualFileMan& operator=(const VirtualFileMan&) = delete;

    // In place: "./" in front, "//" and "/./" collapsed, "name/../" removed. A "../" that
    // climbs above the first component raises a PathException.
    static void NormalisePath(std::u16string& path);

    // A FileState value.
    std::uint32_t GetState(std::u16string_view path) const;
    bool Exists(std::u16string_view path) const;
    // Raises IO::PathException or IO::FileException; never returns null.
    std::unique_ptr<IO::IFile> Open(std::u16string_view path, std::int32_t flags);
    void Delete(std::u16string_view path);
    void CreateFolder(std::u16string_view path);
    [[noreturn]] void EnsureFile(std::u16string_view path);

    // Mounts a pack file; a missing, short or foreign file is skipped (false). A damaged
    // directory raises the reader's error and mounts nothing.
    bool Mount(std::u16string_view packPath);
    // Mounts every host file named under "MountIfPossible" of the "Files" settings node; a
    // damaged pack is told on standard error and skipped, so the loose files answer.
    void MountFromSettings(const Collections::KeyValues* files);
    std::size_t GetMountCount() const { return mounts.size(); }
    const MountedFolder& GetMount(std::size_t index) const { return *mounts[index]; }

    // Writes folderPath + ".nfpacked" from the host folder.
    void Pack(std::u16string_view folderPath);

    // Folder listing: packed entries of every mount first, then the host's entries.
    // OpenListing gives null (and entry.kind Missing) when the folder exists nowhere.
    std::unique_ptr<FolderListing> OpenListing(std::u16string_view path, ListingEntry& entry);
    bool NextEntry(FolderListing& listing, ListingEntry& entry);
    void CloseListing(std::unique_ptr<FolderListing> listing);

private:
    struct Found
    {
        MountedFolder* mount = nullptr;
        const MountedFolder::Element* element = nullptr;
    };
    Found FindPacked(std::u16string_view normalisedPath) const;
    std::uint32_t StateOfNormalised(const std::u16string& normalisedPath) const;

    std::vector<std::unique_ptr<MountedFolder>> mounts;
};

} // namespace Korvane::Core
