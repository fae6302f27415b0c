// The model object loader on arbitrary header and data files. An input is a 16-bit
// little-endian header length, the header bytes, then the data file's bytes. Every load
// must succeed or fail with an engine exception; a loaded object must save again.

#include "FuzzWorkingFolder.h"
#include "core/debug/Exception.h"
#include "io/VirtualFileMan.h"
#include "toolbox/models/IObject.h"
#include "toolbox/models/LoadObject.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

std::unique_ptr<Korvane::Core::VirtualFileMan> files;

void WriteFile(const char* name, const std::uint8_t* bytes, std::size_t size)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argumentCount, char*** arguments)
{
    KeepFuzzerPathsAbsolute(argumentCount, arguments);
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("model_fuzz." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    files = std::make_unique<Korvane::Core::VirtualFileMan>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 2)
        return 0;
    std::size_t headerLength = std::min<std::size_t>(bytes[0] | (bytes[1] << 8), size - 2);
    WriteFile("object.nfobj", bytes + 2, headerLength);
    WriteFile("object.nfdat", bytes + 2 + headerLength, size - 2 - headerLength);
    try
    {
        std::unique_ptr<Toolbox::Models::IObject> object =
            Toolbox::Models::LoadObject(*files, u"object.nfobj");
        if (object)
            object->Save(*files, u"saved");
    }
    catch (Korvane::Debug::Exception* thrown)
    {
        delete thrown;
    }
    return 0;
}
