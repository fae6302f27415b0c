#pragma once
// A current folder and its listing (sub-folder names, file names and sizes, in the
// file manager's order: packed entries first, then host entries), moved through the
// folder tree with relative paths. Made on the stack for one task; it holds no open
// files or listings between calls.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Korvane::IO
{

class IFile;

class DirectoryBrowser
{
public:
    // Starts at "." and changes to `path`.
    DirectoryBrowser(Core::VirtualFileMan& files, std::u16string_view path);

    // Applies each '/'-separated piece ("." stays, ".." goes up, a name goes down), then
    // lists the new folder. On failure the browser stays where it was and raises a
    // PathException "From «old» to «requested»" around the cause.
    void ChangeFolder(std::u16string_view relativePath);

    const std::u16string& GetPath() const { return path; }
    std::size_t GetFolderCount() const { return folders.size(); }
    std::size_t GetFileCount() const { return files.size(); }
    const std::u16string& GetFolderName(std::size_t index) const;
    const std::u16string& GetFileName(std::size_t index) const;
    std::uint32_t GetFileSize(std::size_t index) const;

    bool HasFile(std::u16string_view name) const;
    void CreateFolder(std::u16string_view name);
    std::unique_ptr<IFile> OpenFile(std::u16string_view name, std::int32_t flags);

private:
    struct Entry
    {
        std::u16string name;
        std::int64_t size; // -1 for folders
    };

    void Enter(std::u16string_view piece);
    void RebuildList();

    Core::VirtualFileMan& fileMan;
    std::u16string path = u".";
    std::vector<Entry> folders;
    std::vector<Entry> files;
};

// False for an empty name and for one holding any of < > : " / \ | ? *.
bool IsValidFileName(std::u16string_view name);
bool IsFilePath(const Core::VirtualFileMan& files, std::u16string_view path);
bool IsFolderPath(const Core::VirtualFileMan& files, std::u16string_view path);

} // namespace Korvane::IO
