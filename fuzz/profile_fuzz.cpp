// The profile files on arbitrary bytes: the input becomes the default profile
// ("[default].user") or the common file (".common") of a profile folder, chosen by its
// first byte, and the program's start reads and saves them as it always does (the common
// file when the manager starts, the default profile when it is selected). A damaged file
// must be reported and put aside, never stop the start; what is saved must read back to
// the same values, so saving it again gives the same bytes.

#include "FuzzWorkingFolder.h"
#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "io/VirtualFileMan.h"
#include "io/profiles/Profile.h"
#include "io/profiles/StartupProfiles.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Korvane::Core::Profile;

std::string ReadBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program's start on the folder as it is: read, select, save both files.
void Start(Korvane::Core::VirtualFileMan& files)
{
    Profile profile(files);
    Korvane::Collections::KeyValues settings("Profiles");
    profile.Init(settings);
    Korvane::Core::Profiles::RegisterEngineExtensions(profile, 1920, 1080);
    Korvane::Core::Profiles::LoadStartupProfiles(profile, nullptr);
    profile.TakeProblems();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argumentCount, char*** arguments)
{
    KeepFuzzerPathsAbsolute(argumentCount, arguments);
    std::string folder = (fs::temp_directory_path() / "corvelle-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    fs::current_path(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fs::remove_all("user");
    fs::create_directory("user");
    {
        std::ofstream out((data[0] & 1) ? "user/.common" : "user/[default].user",
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }

    Korvane::Core::VirtualFileMan files;
    try
    {
        Start(files);
    }
    catch (Korvane::Debug::Exception* error)
    {
        // Damaged files are put aside, so the start itself must not fail.
        delete error;
        std::abort();
    }
    std::string profile = ReadBytes("user/[default].user");
    std::string common = ReadBytes("user/.common");
    try
    {
        Start(files);
    }
    catch (Korvane::Debug::Exception* error)
    {
        delete error;
        std::abort();
    }
    if (ReadBytes("user/[default].user") != profile || ReadBytes("user/.common") != common)
        std::abort();
    return 0;
}
