// nfcontent: the content tool. It turns the recipes and sources of content/data into
// the game folder's data and packs it.
//
//   nfcontent build SOURCE_ROOT FILE GAME_FOLDER [--fonts DIR] [--stamp STAMP]
//                                   builds one file (relative to SOURCE_ROOT); on success
//                                   touches STAMP, the build's record that it ran
//   nfcontent all SOURCE_ROOT GAME_FOLDER [--fonts DIR]
//                                   builds every file, then writes GAME_FOLDER/data.nfpacked
//   nfcontent pack GAME_FOLDER      writes GAME_FOLDER/data.nfpacked from GAME_FOLDER/data
//
// The build runs "build" once per changed source and "pack" when anything changed.

#include "ContentBuilder.h"
#include "Recipe.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"

#include <FreeImage.h>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

int Usage()
{
    std::fputs("usage: nfcontent build SOURCE_ROOT FILE GAME_FOLDER [--fonts DIR] [--stamp STAMP]\n"
               "       nfcontent all SOURCE_ROOT GAME_FOLDER [--fonts DIR]\n"
               "       nfcontent pack GAME_FOLDER\n",
               stderr);
    return 2;
}

// Removes "NAME VALUE" from the arguments and returns VALUE (or `fallback`).
std::string TakeOption(std::vector<std::string>& arguments, const std::string& name,
                       std::string fallback)
{
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == name)
        {
            fallback = arguments[i + 1];
            arguments.erase(arguments.begin() + std::ptrdiff_t(i),
                            arguments.begin() + std::ptrdiff_t(i) + 2);
            break;
        }
    return fallback;
}

int Run(std::vector<std::string> arguments)
{
    std::string fonts = TakeOption(arguments, "--fonts", "/usr/share/fonts/truetype/dejavu");
    std::string stamp = TakeOption(arguments, "--stamp", {});
    if (arguments.size() == 4 && arguments[0] == "build")
    {
        NfContent::ContentBuilder builder(arguments[1], arguments[3], fonts);
        builder.Build(arguments[2]);
        if (!stamp.empty())
        {
            std::filesystem::create_directories(std::filesystem::path(stamp).parent_path());
            std::ofstream(stamp, std::ios::trunc) << arguments[2] << "\n";
        }
        return 0;
    }
    if (arguments.size() == 3 && arguments[0] == "all")
    {
        NfContent::ContentBuilder builder(arguments[1], arguments[2], fonts);
        std::size_t count = builder.BuildAll().size();
        builder.Pack();
        std::printf("nfcontent: %zu files and data.nfpacked in %s\n", count, arguments[2].c_str());
        return 0;
    }
    if (arguments.size() == 2 && arguments[0] == "pack")
    {
        NfContent::ContentBuilder(".", arguments[1], fonts).Pack();
        return 0;
    }
    return Usage();
}

} // namespace

int main(int argumentCount, char** argumentValues)
{
    // Texture recipes are written through FreeImage, which starts once per run.
    struct FreeImageRun
    {
        FreeImageRun() { FreeImage_Initialise(FALSE); }
        ~FreeImageRun() { FreeImage_DeInitialise(); }
    } freeImage;
    try
    {
        return Run(std::vector<std::string>(argumentValues + 1, argumentValues + argumentCount));
    }
    catch (Korvane::Debug::Exception* thrown)
    {
        std::unique_ptr<Korvane::Debug::Exception> owned(thrown);
        for (Korvane::Debug::Exception* link = thrown; link; link = link->Inner())
            std::fprintf(stderr, "nfcontent: %s\n",
                         Korvane::Strings::ToUtf8(link->GetMessage()).c_str());
        return 1;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "nfcontent: %s\n", error.what());
        return 1;
    }
}
