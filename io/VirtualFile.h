#pragma once
// One file inside a mounted pack: a window [offset, offset + size) of the pack file,
// read through a handle borrowed from the mount's pool for as long as the object
// lives. Read-only: Write stores nothing, Flush and Truncate do nothing.

#include "io/IFile.h"
#include "io/VirtualFileMan.h"

namespace Korvane::IO
{

class VirtualFile : public IFile
{
public:
    using PackHandle = Core::VirtualFileMan::MountedFolder::PackHandle;

    VirtualFile(Core::VirtualFileMan* manager, std::u16string path, PackHandle* handle,
                std::uint32_t offset, std::uint32_t size);
    ~VirtualFile() override;

    VirtualFile(const VirtualFile&) = delete;
    VirtualFile& operator=(const VirtualFile&) = delete;

    const std::u16string& GetPath() const override { return path; }
    bool CanRead() const override { return true; }
    bool CanWrite() const override { return false; }
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    std::uint32_t Write(const void*, std::uint32_t) override { return 0; }
    void Flush() override {}
    void Truncate() override {}
    std::uint32_t GetSize() const override { return size; }
    void Seek(std::uint32_t position) override;
    std::uint32_t GetPosition() const override { return position; }
    std::unique_ptr<IFile> Reopen() const override;

    std::uint32_t GetOffset() const { return offset; }

private:
    Core::VirtualFileMan* manager;
    std::u16string path;
    PackHandle* handle;
    std::uint32_t offset;
    std::uint32_t size;
    std::uint32_t position = 0;
};

} // namespace Korvane::IO
