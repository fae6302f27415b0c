// Mounting arbitrary bytes as a pack file: the directory reader must fail with an
// engine exception or build a directory whose every file lies inside the pack.

#include "FuzzWorkingFolder.h"
#include "core/debug/Exception.h"
#include "io/VirtualFileMan.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{

using namespace Korvane;
using Folder = Core::VirtualFileMan::MountedFolder::Folder;
using File = Core::VirtualFileMan::MountedFolder::File;

std::string packPath;

void CheckInside(const Folder& folder, std::uint64_t packSize)
{
    for (const auto& element : folder.GetChildren())
    {
        if (element->IsFolder())
        {
            CheckInside(static_cast<const Folder&>(*element), packSize);
            continue;
        }
        const auto& file = static_cast<const File&>(*element);
        if (std::uint64_t(file.GetOffset()) + file.GetSize() > packSize)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argumentCount, char*** arguments)
{
    KeepFuzzerPathsAbsolute(argumentCount, arguments);
    // The file manager works relative to the working folder: work in a memory-backed
    // folder when there is one, since each input is written as a file.
    if (::chdir(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") != 0)
        return 1;
    packPath = "pack_mount_fuzz." + std::to_string(::getpid()) + ".nfpacked";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* out = std::fopen(packPath.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    Core::VirtualFileMan files;
    try
    {
        std::u16string path(packPath.begin(), packPath.end());
        if (files.Mount(path))
            CheckInside(files.GetMount(0).GetRoot(), size);
    }
    catch (Debug::Exception* error)
    {
        delete error;
    }
    return 0;
}
