/*
 * Keeps a current folder path and the listing of that folder. ChangeFolder passes each
 * '/'-separated piece to Enter, which edits the path, and then calls RebuildList, which reads the
 * file manager's listing into separate folder and file vectors. A failed step restores the old
 * path and wraps the cause in a PathException. The index getters read those vectors and throw on a
 * bad index. The remaining calls join the current path and a name for the file manager.
 */
#include "io/DirectoryBrowser.h"

#include "io/Exception.h"
#include "io/VirtualFileMan.h"

namespace Korvane::IO
{

DirectoryBrowser::DirectoryBrowser(Core::VirtualFileMan& files, std::u16string_view startPath)
    : fileMan(files)
{
    ChangeFolder(startPath);
}

void DirectoryBrowser::ChangeFolder(std::u16string_view relativePath)
{
    // Kept so a failure after some pieces were already applied can put the whole path back.
    std::u16string oldPath = path;
    try
    {
        std::size_t start = 0;
        for (;;)
        {
            // With a start of "." and "a/../b", the pieces "a", ".." and "b" give "./a", then ".",
            // then "./b". An empty piece, from "a//b", a trailing '/' or an empty argument,
            // appends a bare '/'.
            std::size_t slash = relativePath.find(u'/', start);
            Enter(relativePath.substr(start,
                                      slash == std::u16string_view::npos ? slash : slash - start));
            if (slash == std::u16string_view::npos)
                break;
            start = slash + 1;
        }
        // The folder is listed only once every piece has been applied, so a missing folder halfway
        // along the path is reported here, not in Enter.
        RebuildList();
    }
    catch (Exception* cause)
    {
        path = oldPath;
        throw new PathException(
            path, u"From «" + oldPath + u"» to «" + std::u16string(relativePath) + u"»", cause);
    }
}

void DirectoryBrowser::Enter(std::u16string_view piece)
{
    if (piece == u".")
        return;
    if (piece == u"..")
    {
        // The start "." has no '/', so "./a" can go up once to "." but a second ".." throws.
        if (path.find(u'/') == std::u16string::npos)
            throw new Exception(u"Moving above base directory.");
        // Trailing slashes are stripped first so that rfind finds the separator before the last
        // name: "./a/" becomes "./a" and then ".".
        while (!path.empty() && path.back() == u'/')
            path.pop_back();
        std::size_t slash = path.rfind(u'/');
        path.erase(slash == std::u16string::npos ? 0 : slash);
        // Stripping again means going up from "./a//b" leaves "./a", not "./a/".
        while (!path.empty() && path.back() == u'/')
            path.pop_back();
        return;
    }
    path += u'/';
    path += piece;
}

void DirectoryBrowser::RebuildList()
{
    Core::VirtualFileMan::ListingEntry entry;
    // A null listing means the folder cannot be listed. The vectors are left as they were.
    auto listing = fileMan.OpenListing(path, entry);
    if (!listing)
        throw new Exception(u"IO::RebuildList error: Directory does not exist: '" + path + u"'.");
    std::vector<Entry> newFolders;
    std::vector<Entry> newFiles;
    // Entries that are neither Folder nor File are skipped.
    while (fileMan.NextEntry(*listing, entry))
    {
        if (entry.kind == Core::VirtualFileMan::ListingEntry::Folder)
            newFolders.push_back({std::move(entry.name), -1});
        else if (entry.kind == Core::VirtualFileMan::ListingEntry::File)
            newFiles.push_back({std::move(entry.name), entry.size});
    }
    fileMan.CloseListing(std::move(listing));
    // The vectors are replaced only after the whole listing has been read, so a throw above leaves
    // the old folder's lists in place.
    folders = std::move(newFolders);
    files = std::move(newFiles);
}

const std::u16string& DirectoryBrowser::GetFolderName(std::size_t index) const
{
    if (index >= folders.size())
        throw new PathException(path, u"Illigal Folder-number asked.");
    return folders[index].name;
}

const std::u16string& DirectoryBrowser::GetFileName(std::size_t index) const
{
    if (index >= files.size())
        throw new PathException(path, u"Illigal File-number asked.");
    return files[index].name;
}

std::uint32_t DirectoryBrowser::GetFileSize(std::size_t index) const
{
    if (index >= files.size())
        throw new PathException(path, u"Illigal File-number asked.");
    return std::uint32_t(files[index].size);
}

bool DirectoryBrowser::HasFile(std::u16string_view name) const
{
    // This is true only for the File state bit, so a folder with that name gives false.
    return (fileMan.GetState(path + u"/" + std::u16string(name)) & FileState::File) != 0;
}

void DirectoryBrowser::CreateFolder(std::u16string_view name)
{
    fileMan.CreateFolder(path + u"/" + std::u16string(name));
}

std::unique_ptr<IFile> DirectoryBrowser::OpenFile(std::u16string_view name, std::int32_t flags)
{
    // The file manager normalises the path ("./" in front, "//" and "/./" collapsed,
    // "../" resolved).
    return fileMan.Open(path + u"/" + std::u16string(name), flags);
}

bool IsValidFileName(std::u16string_view name)
{
    if (name.empty())
        return false;
    return name.find_first_of(u"<>:\"/\\|?*") == std::u16string_view::npos;
}

bool IsFilePath(const Core::VirtualFileMan& files, std::u16string_view path)
{
    return (files.GetState(path) & FileState::File) != 0;
}

bool IsFolderPath(const Core::VirtualFileMan& files, std::u16string_view path)
{
    return (files.GetState(path) & FileState::Folder) != 0;
}

} // namespace Korvane::IO
