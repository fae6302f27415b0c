#pragma once
// The host file system as the file manager sees it: attributes, folders, deletion and
// renaming (folder searches are HostFolderSearch). Paths are the engine's wide relative paths; they
// become UTF-8 only here, at the operating system.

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
    // Why new files cannot be made in the folder: "" when they can, else the host's
    // reason ("it is a file, not a folder", "Permission denied", "Read-only file system").
    static std::u16string WhyFolderIsNotWritable(std::u16string_view path);
    static bool DeleteFile(std::u16string_view path);
    // Replaces `to` by `from` in one step (the old `to` stays intact until then).
    static bool ReplaceFile(std::u16string_view from, std::u16string_view to);
    // Puts the folder's entries (names made, renamed or deleted in it) on the disk, so a
    // replacement survives a power loss as well as a crash. False when the host reports an
    // error; a file system that cannot sync folders at all counts as done.
    static bool SyncFolder(std::u16string_view path);

    static std::string ToHostPath(std::u16string_view path);
    // A host size as the engine's 32-bit file size (larger files read as 0xFFFFFFFF).
    static std::uint32_t ClampSize(long long size);
};

} // namespace Korvane::IO
