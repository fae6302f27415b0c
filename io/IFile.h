#pragma once
// One open file, on the host or inside a mounted pack. Files are opened through
// Korvane::Core::VirtualFileMan::Open and released by destroying the object. A file
// object is used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>

namespace Korvane::IO
{

// The bit set passed to VirtualFileMan::Open.
struct OpenFlags
{
    static constexpr std::int32_t Read = 1;
    static constexpr std::int32_t Write = 2;
    static constexpr std::int32_t Create = 4;    // create the file when it does not exist
    static constexpr std::int32_t CreateNew = 8; // an existing file is an error
    static constexpr std::int32_t Truncate = 16; // empty the file when it is opened
};

// What a path names, as answered by VirtualFileMan::GetState.
struct FileState
{
    static constexpr std::uint32_t File = 1;
    static constexpr std::uint32_t Folder = 2;
    static constexpr std::uint32_t InPack = 0x40000000;
    static constexpr std::uint32_t PackedFile = InPack | File;
    static constexpr std::uint32_t PackedFolder = InPack | Folder;
    static constexpr std::uint32_t Missing = 0x80000000;
};

class IFile
{
public:
    virtual ~IFile() = default;

    // The normalised path the file was opened with.
    virtual const std::u16string& GetPath() const = 0;
    // The text after the last '.' anywhere in the path; empty without a '.'.
    virtual std::u16string GetExtension() const;
    virtual bool CanRead() const = 0;
    virtual bool CanWrite() const = 0;
    // Reads exactly `count` bytes or raises "Reading beyond end of file." (the position
    // is then unchanged).
    virtual std::uint32_t Read(void* buffer, std::uint32_t count) = 0;
    // Reads what is left, up to `count` bytes, and returns how many were read.
    virtual std::uint32_t ReadSome(void* buffer, std::uint32_t count);
    // Seeks to 0 and reads the whole file into a new array stored in `out`.
    virtual std::uint32_t ReadAll(std::unique_ptr<std::uint8_t[]>& out);
    virtual std::uint32_t Write(const void* buffer, std::uint32_t count) = 0;
    virtual void Flush() = 0;
    virtual void Truncate() = 0;
    virtual std::uint32_t GetSize() const = 0;
    virtual void Seek(std::uint32_t position) = 0;
    virtual std::uint32_t GetPosition() const = 0;
    // A second, independent file on the same path, at this file's position.
    virtual std::unique_ptr<IFile> Reopen() const = 0;
};

} // namespace Korvane::IO
