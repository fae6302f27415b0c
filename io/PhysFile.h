#pragma once
// A file of the host file system, read and written through a binary stream. Writes go
// through a 128-byte buffer (large writes bypass it); the buffer is pushed to the
// stream by Flush, by Seek, and when the file is released, so no written byte is lost.
// The position does not count bytes still in the buffer.

#include "io/IFile.h"

#include <array>
#include <cstdio>

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Korvane::IO
{

class PhysFile : public IFile
{
public:
    static constexpr std::uint32_t WriteBufferCapacity = 128;

    // `manager` is used by Reopen and may be null. Raises "Problem opening file."
    PhysFile(Core::VirtualFileMan* manager, std::u16string path, std::int32_t mode);
    ~PhysFile() override;

    PhysFile(const PhysFile&) = delete;
    PhysFile& operator=(const PhysFile&) = delete;

    const std::u16string& GetPath() const override { return path; }
    bool CanRead() const override { return (mode & OpenFlags::Read) != 0; }
    bool CanWrite() const override { return (mode & OpenFlags::Write) != 0; }
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    std::uint32_t Write(const void* buffer, std::uint32_t count) override;
    void Flush() override;
    void Truncate() override;
    std::uint32_t GetSize() const override { return size; }
    void Seek(std::uint32_t position) override;
    std::uint32_t GetPosition() const override { return position; }
    std::unique_ptr<IFile> Reopen() const override;

    // Flushes the buffer and asks the host to put the file's bytes on the disk, for
    // writers that replace a file only once its successor is safely stored.
    void SyncToDisk();

private:
    void OpenStream(std::int32_t openMode);
    void CloseStream();
    // Puts the host stream at the object's position before a read or a write.
    void PlaceStream(bool forWriting);
    void WriteThrough(const void* buffer, std::uint32_t count);
    // Moves the write buffer into the host stream (without asking the host to write).
    void FlushBuffer();

    Core::VirtualFileMan* manager;
    std::u16string path;
    std::int32_t mode;
    std::uint32_t size = 0;
    std::uint32_t position = 0;
    std::FILE* stream = nullptr;
    // Where the host stream stands, and whether its last operation was a write (the C
    // library needs a seek between a write and a read on the same stream).
    long long streamPosition = -1;
    bool lastWasWrite = false;
    std::unique_ptr<std::array<std::uint8_t, WriteBufferCapacity>> writeBuffer;
    std::uint32_t writeFill = 0;
};

} // namespace Korvane::IO
