/*
 * Decodes a pack directory from a PhysFile. NextByte buffers the file in 16 KiB reads, and
 * ReadPackedInteger and ReadPackedString decode the PackFormat codings on top of it. ReadList
 * walks the nested record lists and builds Folder and File nodes. Each file's offset comes from
 * runningOffset, which starts at the data offset and grows by every file size in record order.
 * Because of the read-ahead, the file is left positioned up to a buffer past the last directory
 * byte.
 */
#include "io/PackDirectoryReader.h"

#include "io/Exception.h"
#include "io/PackFormat.h"
#include "io/PhysFile.h"
#include "io/Utf8Units.h"

namespace Korvane::IO
{

PackDirectoryReader::PackDirectoryReader(PhysFile& file, std::uint32_t dataOffset)
    : file(file), runningOffset(dataOffset)
{
}

void PackDirectoryReader::Fail(const char16_t* message)
{
    // Errors are raised as heap-allocated FileException pointers naming the pack.
    throw new FileException(file, message);
}

std::uint8_t PackDirectoryReader::NextByte()
{
    if (bufferPosition == bufferFill)
    {
        bufferFill = file.ReadSome(buffer.data(), std::uint32_t(buffer.size()));
        bufferPosition = 0;
        if (bufferFill == 0)
        {
            // Let the file raise its own end-of-file error.
            std::uint8_t byte;
            file.Read(&byte, 1);
        }
    }
    return buffer[bufferPosition++];
}

std::int32_t PackDirectoryReader::ReadPackedInteger()
{
    std::uint8_t byte = NextByte();
    bool negative = byte & 0x80;
    std::uint32_t magnitude = byte & 0x3F;
    bool more = byte & 0x40;
    // Bits beyond 32 are dropped, as the 32-bit reader always did.
    for (unsigned shift = 6; more; shift += 7)
    {
        byte = NextByte();
        if (shift < 32)
            magnitude |= std::uint32_t(byte & 0x7F) << shift;
        more = byte & 0x80;
    }
    // Example: the bytes 0x64 0x01 give 36 | 1<<6 = 100; a single first byte of 0x85 gives -5.
    return negative ? std::int32_t(0u - magnitude) : std::int32_t(magnitude);
}

std::u16string PackDirectoryReader::ReadPackedString()
{
    // The length counts UTF-16 units, not bytes.
    std::int32_t length = ReadPackedInteger();
    if (length < 0)
        Fail(u"Negative number in pack directory.");
    std::u16string text;
    for (std::int32_t i = 0; i < length; ++i)
    {
        std::uint8_t lead = NextByte();
        std::uint8_t following[3];
        // Each unit is a lead byte plus as many following bytes as the lead announces.
        int count = Utf8Units::FollowingBytes(lead);
        for (int j = 0; j < count; ++j)
            following[j] = NextByte();
        text.push_back(Utf8Units::Decode(lead, following));
    }
    return text;
}

void PackDirectoryReader::Read(Folder& root)
{
    ReadList(root, 0);
}

void PackDirectoryReader::ReadList(Folder& folder, int depth)
{
    using MountedFolder = Core::VirtualFileMan::MountedFolder;
    // The root list is depth 0 and each nested folder adds one.
    if (depth > PackFormat::MaxFolderDepth)
        Fail(u"Pack folders nested too deeply.");
    for (;;)
    {
        std::uint8_t record = NextByte();
        if (record == PackFormat::EndOfList)
            return;
        if (record == PackFormat::FolderRecord)
        {
            auto child = std::make_unique<MountedFolder::Folder>(ReadPackedString());
            ReadList(*child, depth + 1);
            // A folder is appended only after its whole list is read, so a failure inside it
            // leaves the folder out of the tree.
            folder.Append(std::move(child));
        }
        else if (record == PackFormat::FileRecord)
        {
            std::u16string name = ReadPackedString();
            std::int32_t size = ReadPackedInteger();
            if (size < 0)
                Fail(u"Negative number in pack directory.");
            // runningOffset is 64-bit, so the sum cannot wrap. Example: at offset 1000, a size of
            // 50 in a pack of 1040 bytes fails.
            if (runningOffset + std::uint32_t(size) > file.GetSize())
                Fail(u"Packed file runs past the end of the pack.");
            folder.Append(std::make_unique<MountedFolder::File>(
                std::move(name), std::uint32_t(runningOffset), std::uint32_t(size)));
            runningOffset += std::uint32_t(size);
        }
        // Any other byte is skipped.
    }
}

} // namespace Korvane::IO
