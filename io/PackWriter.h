#pragma once
// Writes a host folder into a pack file: folderPath + ".nfpacked", holding one folder
// record named after the folder's last component. The directory is written while the
// host folders are walked, an in-memory copy of it remembers the order, and the data
// area is then copied file by file in that order; the data offset, unknown until the
// directory is complete, is patched in at the end.

#include "io/VirtualFileMan.h"

#include <string>
#include <string_view>

namespace Korvane::IO
{

class PackWriter
{
public:
    PackWriter(Core::VirtualFileMan& manager, std::u16string_view folderPath);
    void Write();

private:
    using Folder = Core::VirtualFileMan::MountedFolder::Folder;

    void WriteRecordList(PhysFile& pack, const std::u16string& hostFolder, Folder& node, int depth);
    void WriteData(PhysFile& pack, const std::u16string& hostFolder, const Folder& node);

    Core::VirtualFileMan& manager;
    std::u16string folderPath;
    std::u16string packPath;
    std::u16string rootName;
};

} // namespace Korvane::IO
