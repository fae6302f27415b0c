// The image loader on arbitrary bytes: the first byte chooses the extension (PNG, JPEG,
// Targa or TIFF), the rest is the file. A decoded bitmap goes through the texture path:
// grey expansion and the whole mip chain by 2 × 2 averaging.

#include "FuzzWorkingFolder.h"
#include "core/collections/Bitmap.h"
#include "core/debug/Exception.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "platform/images/Images.h"
#include "toolbox/entities/base/resources/TextureLevels.h"

#include <FreeImage.h>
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
        std::filesystem::temp_directory_path() / ("image_fuzz." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    files = std::make_unique<Korvane::Core::VirtualFileMan>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 1)
        return 0;
    static const char16_t* const names[] = {u"image.png", u"image.jpg", u"image.tga", u"image.tif"};
    const char16_t* name = names[bytes[0] % 4];
    std::string path(name, name + std::char_traits<char16_t>::length(name));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes + 1), std::streamsize(size - 1));
    // Headers that claim huge images only make the decoder fill memory slowly; they are
    // skipped after a header-only read so the runs stay fast.
    {
        static const FREE_IMAGE_FORMAT formats[] = {FIF_PNG, FIF_JPEG, FIF_TARGA, FIF_TIFF};
        FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(bytes + 1), DWORD(size - 1));
        FIBITMAP* header =
            memory ? FreeImage_LoadFromMemory(formats[bytes[0] % 4], memory, FIF_LOAD_NOPIXELS)
                   : nullptr;
        bool huge =
            header &&
            std::uint64_t(FreeImage_GetWidth(header)) * FreeImage_GetHeight(header) > (1u << 20);
        if (header)
            FreeImage_Unload(header);
        if (memory)
            FreeImage_CloseMemory(memory);
        if (huge)
            return 0;
    }
    try
    {
        auto file = files->Open(name, Korvane::IO::OpenFlags::Read);
        auto bitmap = Korvane::Images::Images::Load(*file);
        auto level = Toolbox::Entities::Base::TextureLevels::ToArgb(*bitmap);
        while (level->Width() > 1 || level->Height() > 1)
            level = Toolbox::Entities::Base::TextureLevels::Halve(*level);
    }
    catch (Korvane::Debug::Exception* thrown)
    {
        delete thrown;
    }
    return 0;
}
