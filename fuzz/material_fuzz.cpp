// The material reader on arbitrary files: the input is split at its first zero byte into
// the material's own file "m.nfmat" and a second file "i.nfmat" that either may import.
// Reading must end (import cycles included) and succeed or fail with an engine exception.

#include "FuzzWorkingFolder.h"
#include "core/debug/Exception.h"
#include "io/VirtualFileMan.h"
#include "io/XmlNode.h"
#include "toolbox/entities/base/resources/MaterialDescription.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
std::unique_ptr<Korvane::Core::VirtualFileMan> files;
}

extern "C" int LLVMFuzzerInitialize(int* argumentCount, char*** arguments)
{
    KeepFuzzerPathsAbsolute(argumentCount, arguments);
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("material_fuzz." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    files = std::make_unique<Korvane::Core::VirtualFileMan>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    const char* split = std::find(text, text + size, '\0');
    std::ofstream("m.nfmat", std::ios::binary | std::ios::trunc).write(text, split - text);
    const char* second = split == text + size ? split : split + 1;
    std::ofstream("i.nfmat", std::ios::binary | std::ios::trunc)
        .write(second, text + size - second);
    try
    {
        auto root = Toolbox::Entities::Base::MaterialDescription::Read(*files, u"m");
        Toolbox::Entities::Base::MaterialDescription::Interpret(*root, u"m");
    }
    catch (Korvane::Debug::Exception* thrown)
    {
        delete thrown;
    }
    return 0;
}
