/*
 * Builds a pack from a host folder in two passes over one PhysFile. WriteRecordList walks the host
 * folders, writing each record as it goes and recording the same entries in an in-memory Folder
 * tree. WriteData then walks that tree rather than the host, so the data area follows exactly the
 * record order and sizes the reader uses to derive offsets. Write ties the passes together and
 * patches the data offset over a placeholder.
 */
#include "io/PackWriter.h"

#include "io/Exception.h"
#include "io/HostFileSystem.h"
#include "io/HostFolderSearch.h"
#include "io/PackFormat.h"
#include "io/PhysFile.h"

#include <array>
#include <cstring>

namespace Korvane::IO
{

namespace
{

// At least WriteBufferCapacity, so full chunks bypass the pack's write buffer.
constexpr std::uint32_t CopyChunk = 4096;

void WriteBytes(PhysFile& pack, const std::string& bytes)
{
    pack.Write(bytes.data(), std::uint32_t(bytes.size()));
}

void WriteByte(PhysFile& pack, char byte)
{
    pack.Write(&byte, 1);
}

} // namespace

PackWriter::PackWriter(Core::VirtualFileMan& manager, std::u16string_view folderPath)
    : manager(manager), folderPath(folderPath), packPath(std::u16string(folderPath) + u".nfpacked")
{
    // Example: "data/levels" gives the root name "levels" and the pack "data/levels.nfpacked".
    std::size_t slash = this->folderPath.rfind(u'/');
    rootName =
        slash == std::u16string::npos ? this->folderPath : this->folderPath.substr(slash + 1);
}

void PackWriter::Write()
{
    using MountedFolder = Core::VirtualFileMan::MountedFolder;
    if (manager.GetState(packPath) != FileState::Missing)
        manager.Delete(packPath);
    PhysFile pack(&manager, packPath, OpenFlags::Write | OpenFlags::Create | OpenFlags::Truncate);

    pack.Write(PackFormat::Signature, PackFormat::SignatureLength);
    // PhysFile's position does not count buffered bytes, so the file is flushed before each
    // position is taken.
    pack.Flush();
    std::uint32_t dataOffsetPlace = pack.GetPosition();
    // Placeholder for the data offset, overwritten at the end.
    pack.Write("xxxx", 4);

    std::string record(1, PackFormat::FolderRecord);
    PackFormat::AppendPackedString(record, rootName);
    WriteBytes(pack, record);
    MountedFolder::Folder tree(rootName);
    // The root's contents are at depth 1, since the root's own folder record sits at top level.
    WriteRecordList(pack, folderPath, tree, 1);
    // Ends the top-level list, which holds only the root record.
    WriteByte(pack, PackFormat::EndOfList);
    pack.Flush();
    std::uint32_t dataOffset = pack.GetPosition();

    WriteData(pack, folderPath, tree);
    pack.Flush();

    pack.Seek(dataOffsetPlace);
    // Little-endian, low byte first: an offset of 0x1234 writes 34 12 00 00.
    const std::uint8_t offsetBytes[4] = {std::uint8_t(dataOffset), std::uint8_t(dataOffset >> 8),
                                         std::uint8_t(dataOffset >> 16),
                                         std::uint8_t(dataOffset >> 24)};
    pack.Write(offsetBytes, 4);
    // Pushes the patched bytes to the host stream before the pack is closed.
    pack.Flush();
}

void PackWriter::WriteRecordList(PhysFile& pack, const std::u16string& hostFolder, Folder& node,
                                 int depth)
{
    using MountedFolder = Core::VirtualFileMan::MountedFolder;
    // Refused before the host folder is opened; the reader refuses the same depth.
    if (depth > PackFormat::MaxFolderDepth)
        throw new PathException(hostFolder, u"Folders nested too deeply to pack.");
    HostFolderSearch search(hostFolder);
    HostFolderSearch::Entry entry;
    // Entries come in the host's order, and the tree remembers that order for WriteData.
    while (search.Next(entry))
    {
        std::string record;
        if (entry.isFolder)
        {
            record.push_back(PackFormat::FolderRecord);
            PackFormat::AppendPackedString(record, entry.name);
            WriteBytes(pack, record);
            auto child = std::make_unique<MountedFolder::Folder>(entry.name);
            WriteRecordList(pack, hostFolder + u"/" + entry.name, *child, depth + 1);
            node.Append(std::move(child));
        }
        else
        {
            record.push_back(PackFormat::FileRecord);
            PackFormat::AppendPackedString(record, entry.name);
            // Only the size is recorded; offsets are derived by the reader.
            PackFormat::AppendPackedInteger(record, entry.size);
            WriteBytes(pack, record);
            // Offset 0 is a placeholder: WriteData uses only names and sizes.
            node.Append(std::make_unique<MountedFolder::File>(entry.name, 0, entry.size));
        }
    }
    WriteByte(pack, PackFormat::EndOfList);
}

void PackWriter::WriteData(PhysFile& pack, const std::u16string& hostFolder, const Folder& node)
{
    using MountedFolder = Core::VirtualFileMan::MountedFolder;
    std::array<std::uint8_t, CopyChunk> chunk;
    for (const auto& element : node.GetChildren())
    {
        std::u16string path = hostFolder + u"/" + element->GetName();
        if (element->IsFolder())
        {
            WriteData(pack, path, static_cast<const MountedFolder::Folder&>(*element));
            continue;
        }
        // The size recorded in the directory, not the host's current size, decides how much is
        // copied, so the data area matches the records; a shorter source raises in Read.
        std::uint32_t left = static_cast<const MountedFolder::File&>(*element).GetSize();
        PhysFile source(&manager, path, OpenFlags::Read);
        while (left > 0)
        {
            std::uint32_t count = left < CopyChunk ? left : CopyChunk;
            source.Read(chunk.data(), count);
            pack.Write(chunk.data(), count);
            left -= count;
        }
    }
}

} // namespace Korvane::IO
