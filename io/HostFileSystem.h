#pragma once
// The host file system as the file manager sees it: attributes, folders, deletion,
// renaming and folder searches. Paths are the engine's wide relative paths; they become
// UTF-8 only here, at the operating system.

#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::IO
{

class HostFileSystem
{
public:
    // FileState::File, FileState::Folder or FileState::Missing.
    static std::uint32_t GetAttributes(std::u16string_view path);
    // The host's size of a file, clamped to 32 bits.
    static std::uint32_t GetFileSize(std::u16string_view path);

    enum class CreateResult
    {
        Created,
        AlreadyExists,
        Failed,
    };
    static CreateResult CreateFolder(std::u16string_view path);
    static bool DeleteFile(std::u16string_view path);
    // Replaces `to` by `from` in one step (the old `to` stays intact until then).
    static bool ReplaceFile(std::u16string_view from, std::u16string_view to);

    static std::string ToHostPath(std::u16string_view path);
};

// One pass over the entries of a host folder. "." and ".." are skipped by name: hosts
// list them in no guaranteed order. Not copyable; closes its search when destroyed.
class HostFolderSearch
{
public:
    explicit HostFolderSearch(std::u16string_view folderPath);
    ~HostFolderSearch();
    HostFolderSearch(const HostFolderSearch&) = delete;
    HostFolderSearch& operator=(const HostFolderSearch&) = delete;

    bool IsOpen() const { return directory != nullptr; }

    struct Entry
    {
        std::u16string name;
        bool isFolder = false;
        std::uint32_t size = 0; // 0 for folders
    };
    // The next entry; false when there is none.
    bool Next(Entry& entry);

private:
    void* directory = nullptr; // the host's DIR*
    std::string hostPath;
};

} // namespace Korvane::IO
