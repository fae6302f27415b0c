#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::IO
{

// One pass over the entries of a host folder. "." and ".." are skipped by name: hosts
// list them in no guaranteed order. Not copyable; closes its search when destroyed.
class HostFolderSearch
{
public:
    explicit HostFolderSearch(std::u16string_view folderPath);
    ~HostFolderSearch();
    HostFolderSearch(const HostFolderSearch&) = delete;
    HostFolderSearch& operator=(const HostFolderSearch&) = delete;

    bool IsOpen() const { return directory != nullptr; }

    struct Entry
    {
        std::u16string name;
        bool isFolder = false;
        std::uint32_t size = 0; // 0 for folders
    };
    // The next entry; false when there is none.
    bool Next(Entry& entry);

private:
    void* directory = nullptr; // the host's DIR*
    std::string hostPath;
};

} // namespace Korvane::IO
