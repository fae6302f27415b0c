// nfpack: the developers' pack tool.
//
//   nfpack FOLDER         writes FOLDER.nfpacked beside the folder with the engine's packer
//   nfpack --list PACK    prints the pack's tree with each file's size and offset
//
// Both work from the folder that holds their argument, so the engine sees the relative
// paths it always works with.

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "io/HostFileSystem.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{

using Korvane::Core::VirtualFileMan;

// Writes the usage to stderr and returns 2, which keeps usage errors apart from the 1 that
// failures return.
int Usage()
{
    std::fputs("usage: nfpack FOLDER\n       nfpack --list PACK\n", stderr);
    return 2;
}

// "a/b/name/" as the folder "a/b" (or ".") and the name "name".
struct FolderAndName
{
    std::string folder;
    std::string name;
};

// Strips trailing slashes and splits at the last one: "a/b/name/" gives "a/b" and "name", "name"
// gives "." and "name", "/x" gives "/" and "x", and "/" gives "/" and an empty name.
FolderAndName SplitPath(std::string path)
{
    // The size test keeps a lone "/" from being stripped down to an empty string.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {std::string(1, '.'), path};
    return {slash == 0 ? std::string(1, '/') : path.substr(0, slash), path.substr(slash + 1)};
}

bool EnterFolder(const std::string& folder)
{
    // Changes the process's working folder, so the "./name" paths built afterwards resolve inside
    // the argument's parent folder.
    if (::chdir(folder.c_str()) == 0)
        return true;
    std::fprintf(stderr, "nfpack: cannot enter folder %s\n", folder.c_str());
    return false;
}

void PrintFolder(const VirtualFileMan::MountedFolder::Folder& folder, int depth)
{
    for (const auto& element : folder.GetChildren())
    {
        std::string indent(std::size_t(depth) * 2, ' ');
        std::string name = Korvane::Strings::ToUtf8(element->GetName());
        if (element->IsFolder())
        {
            std::printf("%s%s/\n", indent.c_str(), name.c_str());
            PrintFolder(static_cast<const VirtualFileMan::MountedFolder::Folder&>(*element),
                        depth + 1);
            continue;
        }
        const auto& file = static_cast<const VirtualFileMan::MountedFolder::File&>(*element);
        std::printf("%s%s  %u bytes at offset %u\n", indent.c_str(), name.c_str(),
                    unsigned(file.GetSize()), unsigned(file.GetOffset()));
    }
}

int Pack(const std::string& argument)
{
    auto [folder, name] = SplitPath(argument);
    // An argument of "/" arrives here with an empty name, and "." or ".." would name the working
    // folder or its parent.
    if (name == "." || name == ".." || name.empty() || name == "/")
    {
        std::fputs("Cannot pack root folder.\n", stderr);
        return 1;
    }
    if (!EnterFolder(folder))
        return 1;
    // The name is converted to UTF-16 with a "./" prefix, the relative form the file manager is
    // given.
    std::u16string path = u"./" + Korvane::Strings::FromUtf8(name);
    if (Korvane::IO::HostFileSystem::GetAttributes(path) != Korvane::IO::FileState::Folder)
    {
        std::fprintf(stderr, "nfpack: no folder %s\n", argument.c_str());
        return 1;
    }
    VirtualFileMan files;
    files.Pack(path);
    // Echoes the pack's path as the user would write it, e.g. "a/b/name.nfpacked" for "a/b/name/",
    // and just "name.nfpacked" when the folder was ".".
    std::printf("%s%s.nfpacked\n", folder == "." ? "" : (folder + "/").c_str(), name.c_str());
    return 0;
}

int List(const std::string& argument)
{
    auto [folder, name] = SplitPath(argument);
    if (!EnterFolder(folder))
        return 1;
    VirtualFileMan files;
    if (!files.Mount(u"./" + Korvane::Strings::FromUtf8(name)))
    {
        std::fprintf(stderr, "nfpack: not a pack file: %s\n", argument.c_str());
        return 1;
    }
    PrintFolder(files.GetMount(0).GetRoot(), 0);
    return 0;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    try
    {
        // A lone "--list" is neither a folder to pack nor a complete list command, so it falls
        // through to the usage.
        if (argumentCount == 2 && std::string(arguments[1]) != "--list")
            return Pack(arguments[1]);
        if (argumentCount == 3 && std::string(arguments[1]) == "--list")
            return List(arguments[2]);
        return Usage();
    }
    catch (Korvane::Debug::Exception* error)
    {
        // Engine exceptions are thrown as pointers, so this handler owns the caught one: it prints
        // the description and then deletes it.
        std::fprintf(stderr, "%s\n", Korvane::Strings::ToUtf8(error->Describe()).c_str());
        delete error;
        return 1;
    }
}
