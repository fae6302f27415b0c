/*
 * Implements PhysFile over a C stdio stream. The object keeps its own size and position and tracks
 * where the host stream really stands, so PlaceStream seeks only when the two differ or when
 * switching between reading and writing. Writes collect in a small buffer that FlushBuffer moves
 * into the stream through WriteThrough; Read, Seek, Flush and the destructor flush it first.
 * Read-only files bypass the stream and read with pread at the object's position.
 */
#include "io/PhysFile.h"

#include "io/Exception.h"
#include "io/HostFileSystem.h"
#include "io/VirtualFileMan.h"

#include <cstring>
#include <unistd.h>

namespace Korvane::IO
{

namespace
{

// The host open mode follows from Read, Write and Truncate only; null when the
// combination cannot be opened (Truncate with Read alone, or neither Read nor Write).
const char* HostMode(std::int32_t mode)
{
    bool read = mode & OpenFlags::Read;
    bool write = mode & OpenFlags::Write;
    bool truncate = mode & OpenFlags::Truncate;
    // Truncate with Read and Write gives "w+b"; Write alone always gives "wb", which empties the
    // file. Create and CreateNew do not affect the mode.
    if (read && write)
        return truncate ? "w+b" : "r+b";
    if (write)
        return "wb";
    if (read && !truncate)
        return "rb";
    return nullptr;
}

} // namespace

PhysFile::PhysFile(Core::VirtualFileMan* manager, std::u16string path, std::int32_t mode)
    : manager(manager), path(std::move(path)), mode(mode)
{
    OpenStream(mode);
    if (mode & OpenFlags::Write)
        writeBuffer = std::make_unique<std::array<std::uint8_t, WriteBufferCapacity>>();
}

PhysFile::~PhysFile()
{
    if (stream && writeFill > 0)
    {
        try
        {
            Flush();
        }
        catch (Debug::Exception* error)
        {
            // A destructor cannot report; the writer that needs certainty calls Flush.
            delete error;
        }
    }
    CloseStream();
}

void PhysFile::OpenStream(std::int32_t openMode)
{
    const char* hostMode = HostMode(openMode);
    if (hostMode)
        stream = std::fopen(HostFileSystem::ToHostPath(path).c_str(), hostMode);
    // Seeking to the end measures the size; a failed measure or a size beyond 32 bits closes the
    // stream and raises.
    long long end = -1;
    if (stream && std::fseek(stream, 0, SEEK_END) == 0)
        end = std::ftell(stream);
    if (!stream || end < 0 || end > 0xFFFFFFFFll)
    {
        CloseStream();
        throw new FileException(this, path, u"Problem opening file.");
    }
    size = static_cast<std::uint32_t>(end);
    position = 0;
    // The stream is left at the end, so PlaceStream seeks before the first operation unless the
    // file is empty.
    streamPosition = end;
    lastWasWrite = false;
}

void PhysFile::CloseStream()
{
    if (stream)
        std::fclose(stream);
    stream = nullptr;
}

void PhysFile::PlaceStream(bool forWriting)
{
    // Example: after a write leaves both at 40, a read still seeks to 40, because lastWasWrite
    // differs.
    if (streamPosition != position || lastWasWrite != forWriting)
    {
        if (std::fseek(stream, static_cast<long>(position), SEEK_SET) != 0)
            throw new FileException(*this, u"Seeking beyond end of file.");
        streamPosition = position;
    }
    lastWasWrite = forWriting;
}

std::uint32_t PhysFile::Read(void* buffer, std::uint32_t count)
{
    if (count == 0)
        return 0;
    // Buffered bytes are written first, so the read sees them and size counts them.
    FlushBuffer();
    // The sum is taken in 64 bits so position plus count cannot wrap.
    if (std::uint64_t(position) + count > size)
        throw new FileException(*this, u"Reading beyond end of file.");
    if (!CanWrite())
    {
        // A read-only file reads at its position directly: one host call, no seek and no
        // copy through the stream's buffer (packed files are read this way).
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        std::uint32_t done = 0;
        while (done < count)
        {
            // pread leaves the stream's own position alone; a short read is continued, and zero or
            // an error ends it.
            ssize_t got =
                ::pread(::fileno(stream), bytes + done, count - done, off_t(position) + done);
            if (got <= 0)
                throw new FileException(*this, u"Reading beyond end of file.");
            done += std::uint32_t(got);
        }
        position += count;
        return count;
    }
    PlaceStream(false);
    std::size_t got = std::fread(buffer, 1, count, stream);
    if (got != count)
    {
        // The host file shrank under us: report it like any read past the end.
        streamPosition = -1;
        throw new FileException(*this, u"Reading beyond end of file.");
    }
    position += count;
    streamPosition = position;
    return count;
}

void PhysFile::WriteThrough(const void* buffer, std::uint32_t count)
{
    PlaceStream(true);
    if (std::fwrite(buffer, 1, count, stream) != count)
    {
        streamPosition = -1;
        throw new FileException(*this, u"Problem writing file.");
    }
    position += count;
    streamPosition = position;
    if (size < position)
        size = position;
}

std::uint32_t PhysFile::Write(const void* buffer, std::uint32_t count)
{
    if (count == 0)
        return 0;
    // Files opened without Write have no buffer and raise here.
    if (!writeBuffer)
        throw new FileException(*this, u"Problem writing file.");
    // Example with 100 bytes buffered: a 50-byte write copies 28, flushes the full 128, then keeps
    // 22; a 200-byte write flushes the 100 and goes straight through.
    if (count >= WriteBufferCapacity)
    {
        FlushBuffer();
        WriteThrough(buffer, count);
        return count;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t left = count;
    while (left > 0)
    {
        std::uint32_t room = WriteBufferCapacity - writeFill;
        if (left <= room)
        {
            std::memcpy(writeBuffer->data() + writeFill, bytes, left);
            writeFill += left;
            break;
        }
        std::memcpy(writeBuffer->data() + writeFill, bytes, room);
        writeFill = WriteBufferCapacity;
        bytes += room;
        left -= room;
        FlushBuffer();
    }
    return count;
}

void PhysFile::FlushBuffer()
{
    if (writeFill > 0)
    {
        std::uint32_t fill = writeFill;
        // Cleared before writing, so a failing WriteThrough leaves no bytes for a later flush to
        // write again.
        writeFill = 0;
        WriteThrough(writeBuffer->data(), fill);
    }
}

void PhysFile::Flush()
{
    FlushBuffer();
    // fflush only after a write; after a read the stream's buffer holds nothing of ours.
    if (stream && lastWasWrite && std::fflush(stream) != 0)
        throw new FileException(*this, u"Problem writing file.");
}

void PhysFile::SyncToDisk()
{
    Flush();
    // Flush skips fflush after a read, so it is asked for here as well before fsync.
    if (stream && (std::fflush(stream) != 0 || ::fsync(::fileno(stream)) != 0))
        throw new FileException(*this, u"Problem writing file.");
}

void PhysFile::Truncate()
{
    // Bytes still in the buffer are dropped. For a writable file the stream is reopened with
    // Truncate, which HostMode maps to "w+b" or "wb", and position and size become 0.
    writeFill = 0;
    CloseStream();
    OpenStream(mode | OpenFlags::Truncate);
}

void PhysFile::Seek(std::uint32_t newPosition)
{
    // Buffered bytes count towards the size they will give the file.
    FlushBuffer();
    // A position equal to size is allowed, so writes can append.
    if (newPosition > size)
        throw new FileException(*this, u"Seeking beyond end of file.");
    position = newPosition;
}

std::unique_ptr<IFile> PhysFile::Reopen() const
{
    // Only Read and Write are carried over, so reopening never truncates or creates.
    std::int32_t flags = (CanRead() ? OpenFlags::Read : 0) | (CanWrite() ? OpenFlags::Write : 0);
    std::unique_ptr<IFile> copy;
    if (manager)
        copy = manager->Open(path, flags);
    else
        copy = std::make_unique<PhysFile>(nullptr, path, flags);
    // This const method does not flush, so bytes still in this file's write buffer are not seen by
    // the copy.
    copy->Seek(position);
    return copy;
}

} // namespace Korvane::IO
