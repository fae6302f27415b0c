/*
 * Reads one packed file through a pack handle it holds on its own, mapping its positions 0 to size
 * onto offset to offset + size of the pack. Setting the handle's free flag, on destruction or on a
 * failed construction, returns the handle to the mount's pool.
 */
#include "io/VirtualFile.h"

#include "io/Exception.h"
#include "io/PhysFile.h"

namespace Korvane::IO
{

VirtualFile::VirtualFile(Core::VirtualFileMan* manager, std::u16string path, PackHandle* handle,
                         std::uint32_t offset, std::uint32_t size)
    : manager(manager), path(std::move(path)), handle(handle), offset(offset), size(size)
{
    try
    {
        // Puts the borrowed handle at the file's start; on failure the handle is given back before
        // the error goes on.
        Seek(0);
    }
    catch (...)
    {
        handle->free.store(true);
        throw;
    }
}

VirtualFile::~VirtualFile()
{
    handle->free.store(true);
}

void VirtualFile::Seek(std::uint32_t newPosition)
{
    if (newPosition > size)
        throw new FileException(*this, u"Seeking beyond end of file.");
    handle->file->Seek(offset + newPosition);
    position = newPosition;
}

std::uint32_t VirtualFile::Read(void* buffer, std::uint32_t count)
{
    if (count == 0)
        return 0;
    // Widened to 64 bits so that position + count cannot wrap around and slip past size.
    if (std::uint64_t(position) + count > size)
        throw new FileException(*this, u"Reading beyond end of file.");
    handle->file->Read(buffer, count);
    position += count;
    return count;
}

std::unique_ptr<IFile> VirtualFile::Reopen() const
{
    // A new object opened through the manager, with a handle of its own, at the same position.
    std::unique_ptr<IFile> copy = manager->Open(path, OpenFlags::Read);
    copy->Seek(position);
    return copy;
}

} // namespace Korvane::IO
