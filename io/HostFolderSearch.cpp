/*
 * Lists a host folder's entries through opendir and readdir, turning each into a wide name, a
 * folder flag and a size. The handle opened in the constructor is closed in the destructor. A
 * folder that failed to open yields no entries.
 */
#include "io/HostFolderSearch.h"

#include "core/strings/String.h"
#include "io/HostFileSystem.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace Korvane::IO
{

HostFolderSearch::HostFolderSearch(std::u16string_view folderPath)
    : hostPath(HostFileSystem::ToHostPath(folderPath))
{
    directory = ::opendir(hostPath.c_str());
}

HostFolderSearch::~HostFolderSearch()
{
    if (directory)
        ::closedir(static_cast<DIR*>(directory));
}

bool HostFolderSearch::Next(Entry& entry)
{
    if (!directory)
        return false;
    DIR* handle = static_cast<DIR*>(directory);
    while (const dirent* found = ::readdir(handle))
    {
        if (std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0)
            continue;
        struct stat status;
        // Flag 0 follows symbolic links, so a link reports its target's kind and size.
        if (::fstatat(::dirfd(handle), found->d_name, &status, 0) != 0)
            continue; // vanished since it was listed, or a dangling link
        entry.name = Strings::FromUtf8(found->d_name);
        entry.isFolder = S_ISDIR(status.st_mode);
        // Folders get size 0.
        entry.size = entry.isFolder ? 0 : HostFileSystem::ClampSize(status.st_size);
        return true;
    }
    return false;
}

} // namespace Korvane::IO
