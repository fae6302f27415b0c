#pragma once
// The files of the game folder the content build wrote, as the engine names them.

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace Corvelle::Tests
{

// "./data/..." paths of the files below "data" (of the working folder) with one of the
// extensions, sorted.
inline std::vector<std::string> GameFolderFiles(std::initializer_list<const char*> extensions)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("data"))
        for (const char* extension : extensions)
            if (entry.is_regular_file() && entry.path().extension() == extension)
                found.push_back("./" + entry.path().generic_string());
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace Corvelle::Tests
