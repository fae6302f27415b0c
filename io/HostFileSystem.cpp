/*
 * Wraps POSIX file calls for the file manager. Each call turns the engine's wide path into UTF-8
 * through ToHostPath and maps the result to the engine's states, sizes, enums or booleans.
 * Failures come back as return values (Missing, 0, Failed, false or a reason text) rather than as
 * exceptions.
 */
#include "io/HostFileSystem.h"

#include "core/strings/String.h"
#include "io/IFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvane::IO
{

// For example, -1 gives 0 and 5,000,000,000 gives 0xFFFFFFFF.
std::uint32_t HostFileSystem::ClampSize(long long size)
{
    if (size < 0)
        return 0;
    if (static_cast<unsigned long long>(size) > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(size);
}

std::string HostFileSystem::ToHostPath(std::u16string_view path)
{
    return Strings::ToUtf8(path);
}

std::uint32_t HostFileSystem::GetAttributes(std::u16string_view path)
{
    struct stat status;
    // Any stat failure counts as Missing, not only a missing path. Anything that is not a
    // directory, such as a device, counts as File.
    if (::stat(ToHostPath(path).c_str(), &status) != 0)
        return FileState::Missing;
    return S_ISDIR(status.st_mode) ? FileState::Folder : FileState::File;
}

std::uint32_t HostFileSystem::GetFileSize(std::u16string_view path)
{
    struct stat status;
    if (::stat(ToHostPath(path).c_str(), &status) != 0)
        return 0;
    return ClampSize(status.st_size);
}

HostFileSystem::CreateResult HostFileSystem::CreateFolder(std::u16string_view path)
{
    // The 0777 mode is reduced by the process umask. EEXIST is also reported when a file, not a
    // folder, already has that name.
    if (::mkdir(ToHostPath(path).c_str(), 0777) == 0)
        return CreateResult::Created;
    return errno == EEXIST ? CreateResult::AlreadyExists : CreateResult::Failed;
}

std::u16string HostFileSystem::WhyFolderIsNotWritable(std::u16string_view path)
{
    const std::string hostPath = ToHostPath(path);
    struct stat status;
    if (::stat(hostPath.c_str(), &status) != 0)
        return Strings::FromUtf8(std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        return u"it is a file, not a folder";
    // Making entries in a folder needs both write and search permission.
    if (::access(hostPath.c_str(), W_OK | X_OK) != 0)
        return Strings::FromUtf8(std::strerror(errno));
    return {};
}

bool HostFileSystem::DeleteFile(std::u16string_view path)
{
    return ::unlink(ToHostPath(path).c_str()) == 0;
}

bool HostFileSystem::ReplaceFile(std::u16string_view from, std::u16string_view to)
{
    return std::rename(ToHostPath(from).c_str(), ToHostPath(to).c_str()) == 0;
}

bool HostFileSystem::SyncFolder(std::u16string_view path)
{
    // O_DIRECTORY makes the open fail on anything but a folder. O_CLOEXEC keeps the descriptor out
    // of child processes.
    int folder = ::open(ToHostPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    // errno is read before close, so close cannot overwrite it. EINVAL means the file system
    // cannot sync this descriptor.
    bool synced = ::fsync(folder) == 0 || errno == EINVAL;
    ::close(folder);
    return synced;
}

} // namespace Korvane::IO
