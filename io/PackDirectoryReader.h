#pragma once
// Reads a pack file's directory (the record lists after the header) into the
// in-memory tree of a mount. The directory is outside data: every count and size is
// checked against the pack, so a damaged pack fails with a clear error instead of
// reading past its end, recursing without end or answering with files that run past
// the pack.

#include "io/VirtualFileMan.h"

#include <array>
#include <cstdint>
#include <string>

namespace Korvane::IO
{

class PackDirectoryReader
{
public:
    // `file` is positioned on the first record; `dataOffset` is the header's.
    PackDirectoryReader(PhysFile& file, std::uint32_t dataOffset);

    // Reads the top-level record list into `root`.
    void Read(Core::VirtualFileMan::MountedFolder::Folder& root);

    // The decoders, also used on their own by tests and tools.
    std::int32_t ReadPackedInteger();
    std::u16string ReadPackedString();

private:
    using Folder = Core::VirtualFileMan::MountedFolder::Folder;

    std::uint8_t NextByte();
    void ReadList(Folder& folder, int depth);
    [[noreturn]] void Fail(const char16_t* message);

    PhysFile& file;
    std::uint64_t runningOffset;
    std::array<std::uint8_t, 16384> buffer;
    std::uint32_t bufferFill = 0;
    std::uint32_t bufferPosition = 0;
};

} // namespace Korvane::IO
