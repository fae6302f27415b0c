/*
 * Decodes files into Bitmaps through FreeImage. Decode chooses the decoder from the upper-cased
 * extension, reads the whole file into memory and decodes it. It then turns black-and-white
 * palettes into plain greyscale and copies the rows, top row first, into 1- or 4-byte pixels.
 * Messages from FreeImage, and from libtiff when its handler setters can be found, are hooked once
 * per process and routed into the calling thread's current warning list. Load opens that list
 * around Decode and prints the first warning with a count of the rest; Decode uses the last one as
 * the reason when decoding fails.
 */
#include "platform/images/Images.h"

#include "core/collections/Bitmap.h"
#include "core/strings/String.h"
#include "io/Exception.h"
#include "io/IFile.h"

#include <FreeImage.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Images
{

using Korvane::Collections::Bitmap;
using Korvane::IO::FileException;

namespace
{

// Two sentinels are used: Unsupported marks formats the decoder knows but the engine refuses, and
// NotRecognised marks an extension that is not in the table. Decode raises a different error for
// each.
constexpr FREE_IMAGE_FORMAT Unsupported = FIF_UNKNOWN;
constexpr FREE_IMAGE_FORMAT NotRecognised = FREE_IMAGE_FORMAT(-2);

// Matching is exact and case-sensitive, by linear scan; the caller upper-cases the extension
// first.
FREE_IMAGE_FORMAT FormatOf(std::u16string_view extension)
{
    struct Entry
    {
        std::u16string_view extension;
        FREE_IMAGE_FORMAT format;
    };
    static constexpr Entry table[] = {
        {u"JPG", FIF_JPEG},
        {u"JPEG", FIF_JPEG},
        {u"JIF", FIF_JPEG},
        {u"JPE", FIF_JPEG},
        {u"PNG", FIF_PNG},
        {u"TGA", FIF_TARGA},
        {u"TARGA", FIF_TARGA},
        {u"TIF", FIF_TIFF},
        {u"TIFF", FIF_TIFF},
        // Formats the decoder knows that the engine does not take.
        {u"BMP", Unsupported},
        {u"ICO", Unsupported},
        {u"JNG", Unsupported},
        {u"KOA", Unsupported},
        {u"IFF", Unsupported},
        {u"LBM", Unsupported},
        {u"MNG", Unsupported},
        {u"PBM", Unsupported},
        {u"PCD", Unsupported},
        {u"PCX", Unsupported},
        {u"PGM", Unsupported},
        {u"PPM", Unsupported},
        {u"RAS", Unsupported},
        {u"WBMP", Unsupported},
        {u"PSD", Unsupported},
        {u"CUT", Unsupported},
        {u"XBM", Unsupported},
        {u"XPM", Unsupported},
        {u"DDS", Unsupported},
        {u"GIF", Unsupported},
        {u"HDR", Unsupported},
        {u"G3", Unsupported},
        {u"SGI", Unsupported},
    };
    for (const Entry& entry : table)
        if (entry.extension == extension)
            return entry.format;
    return NotRecognised;
}

// Owns FreeImage's handles for the length of one decode.
struct Decoding
{
    // The destructor frees the image before the memory stream it was read from, and it also runs
    // when Decode throws midway.
    FIMEMORY* memory = nullptr;
    FIBITMAP* image = nullptr;
    ~Decoding()
    {
        if (image)
            FreeImage_Unload(image);
        if (memory)
            FreeImage_CloseMemory(memory);
    }
};

// The image library's warnings, gathered per decode and told once per file. FreeImage
// reports through its message hook; the TIFF decoder beneath it through libtiff's own
// process-wide handlers, which print a line per unknown tag (some fifty for a TIFF that
// FreeImage itself wrote) unless replaced. FreeImage offers no way to reach them, so they
// are looked up in the loaded libtiff; without it there is nothing to replace.
thread_local std::vector<std::string>* currentWarnings = nullptr;

// With no decode under way on this thread, a message goes straight to standard error.
void Gather(std::string text)
{
    if (currentWarnings)
        currentWarnings->push_back(std::move(text));
    else
        std::fprintf(stderr, "Image library: %s\n", text.c_str());
}

void OnLibraryMessage(FREE_IMAGE_FORMAT, const char* message)
{
    Gather(message ? message : "");
}

void OnTiffMessage(const char* module, const char* format, std::va_list arguments)
{
    // Text longer than the buffer is cut to 511 characters by vsnprintf.
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    Gather(module ? std::string(module) + ": " + text : std::string(text));
}

void HookLibraryMessages()
{
    static std::once_flag hooked;
    // The hooks are installed once per process. The handlers themselves are process-wide, while
    // the thread-local pointer keeps each thread's messages with its own decode.
    std::call_once(hooked,
                   []
                   {
                       FreeImage_SetOutputMessage(OnLibraryMessage);
                       using TiffHandler = void (*)(const char*, const char*, std::va_list);
                       using SetTiffHandler = TiffHandler (*)(TiffHandler);
                       // dlsym with RTLD_DEFAULT searches every loaded object; a setter that is
                       // not found is skipped.
                       for (const char* name : {"TIFFSetErrorHandler", "TIFFSetWarningHandler"})
                           if (void* set = dlsym(RTLD_DEFAULT, name))
                               reinterpret_cast<SetTiffHandler>(set)(OnTiffMessage);
                   });
}

// Collects the library's messages on this thread for the length of one decode.
struct WarningScope
{
    std::vector<std::string> warnings;
    WarningScope()
    {
        HookLibraryMessages();
        currentWarnings = &warnings;
    }
    ~WarningScope() { currentWarnings = nullptr; }
};

} // namespace

std::unique_ptr<Bitmap> Images::Load(Korvane::IO::IFile& file)
{
    // The scope opens before Decode so that messages during decoding are collected. If Decode
    // throws, the scope still closes but nothing is printed here.
    WarningScope scope;
    std::unique_ptr<Bitmap> bitmap = Decode(file, scope.warnings);
    if (!scope.warnings.empty())
    {
        // Only the first warning is quoted: four warnings give the first one followed by "(and 3
        // more)".
        std::string told = "Image \u00AB" + Korvane::Strings::ToUtf8(file.GetPath()) +
                           "\u00BB: the image library warned: " + scope.warnings.front();
        if (scope.warnings.size() > 1)
            told += " (and " + std::to_string(scope.warnings.size() - 1) + " more)";
        std::fprintf(stderr, "%s\n", told.c_str());
    }
    return bitmap;
}

std::unique_ptr<Bitmap> Images::Decode(Korvane::IO::IFile& file,
                                       const std::vector<std::string>& warnings)
{
    // The extension is normalised for FormatOf: a leading dot is removed and ASCII lower-case
    // letters are raised, so ".tif" becomes "TIF".
    std::u16string extension = file.GetExtension();
    if (!extension.empty() && extension.front() == u'.')
        extension.erase(0, 1);
    for (char16_t& character : extension)
        if (character >= u'a' && character <= u'z')
            character = char16_t(character - u'a' + u'A');
    FREE_IMAGE_FORMAT format = FormatOf(extension);
    if (format == NotRecognised)
        throw new FileException(
            file, u"Images::Load: Unknown file format: \u00AB" + extension + u"\u00BB", __FILE__,
            __LINE__);
    if (format == Unsupported)
        throw new FileException(file, u"Images::Load: Unknown/Unsupported file format.", __FILE__,
                                __LINE__);

    std::unique_ptr<std::uint8_t[]> bytes;
    // An empty file skips ReadAll, leaving no bytes and a size of 0.
    std::uint32_t size = file.GetSize() > 0 ? file.ReadAll(bytes) : 0;
    Decoding decoding;
    decoding.memory = FreeImage_OpenMemory(bytes.get(), size);
    if (decoding.memory)
        decoding.image = FreeImage_LoadFromMemory(format, decoding.memory, 0);
    // `warnings` is Load's scope list by reference, so it already holds what the library said
    // during this decode.
    if (!decoding.image)
        throw new FileException(file,
                                u"Cannot decode image \u00AB" + file.GetPath() + u"\u00BB: " +
                                    // The library's last word is its reason.
                                    (warnings.empty()
                                         ? std::u16string(u"the image library cannot read it")
                                         : Korvane::Strings::FromUtf8(warnings.back())),
                                __FILE__, __LINE__);

    // Of paletted images, only those with a min-is-black or min-is-white palette are kept,
    // converted to plain greyscale; colour palettes and any other colour type are refused.
    if (FreeImage_GetPalette(decoding.image))
    {
        FREE_IMAGE_COLOR_TYPE colours = FreeImage_GetColorType(decoding.image);
        if (colours == FIC_MINISBLACK || colours == FIC_MINISWHITE)
        {
            FIBITMAP* grey = FreeImage_ConvertToGreyscale(decoding.image);
            if (!grey)
                throw new FileException(file,
                                        u"Images::Load: FreeImage_ConvertToGreyscale returned 0.",
                                        __FILE__, __LINE__);
            // The original is freed at once and the grey copy is handed to Decoding, which then
            // frees it on any later throw.
            FreeImage_Unload(decoding.image);
            decoding.image = grey;
        }
        else if (colours == FIC_PALETTE)
            throw new FileException(file, u"Paletted bitmaps are not supported currently.",
                                    __FILE__, __LINE__);
        else
            throw new FileException(file, u"Bitmap has unknown colour type for paletted bitmap.",
                                    __FILE__, __LINE__);
    }
    if (FreeImage_GetImageType(decoding.image) != FIT_BITMAP)
        throw new FileException(
            file, u"Images::Load: FreeImage_GetImageType returned unknown image type.", __FILE__,
            __LINE__);

    unsigned bits = FreeImage_GetBPP(decoding.image);
    // Only 8-bit grey and 24-bit or 32-bit colour pass; anything else, such as 16-bit, is refused
    // with the count in the message.
    if (bits != 8 && bits != 24 && bits != 32)
        throw new FileException(
            file,
            u"Images::Load: FreeImage_GetBPP returned unsupported bytes-per-pixel count (" +
                Korvane::Strings::FormatIntWide(bits) + u").",
            __FILE__, __LINE__);
    std::int32_t width = std::int32_t(FreeImage_GetWidth(decoding.image));
    std::int32_t height = std::int32_t(FreeImage_GetHeight(decoding.image));
    // 8-bit images keep one byte a pixel; 24-bit and 32-bit images both become four.
    auto bitmap = std::make_unique<Bitmap>(width, height, bits == 8 ? 1 : 4);
    for (std::int32_t row = 0; row < height; ++row)
    {
        // FreeImage's rows run bottom-up.
        const BYTE* source = FreeImage_GetScanLine(decoding.image, height - 1 - row);
        std::uint8_t* target = bitmap->Row(row);
        if (bits == 8)
        {
            // Copies exactly width bytes, leaving out any padding at the end of FreeImage's scan
            // line.
            std::memcpy(target, source, std::size_t(width));
            continue;
        }
        // The source step is 3 bytes for 24-bit and 4 for 32-bit. The FI_RGBA_ indices locate each
        // channel in FreeImage's pixel, and the target always gets blue, green, red, alpha in that
        // order.
        unsigned step = bits / 8;
        for (std::int32_t x = 0; x < width; ++x, source += step, target += 4)
        {
            target[0] = source[FI_RGBA_BLUE];
            target[1] = source[FI_RGBA_GREEN];
            target[2] = source[FI_RGBA_RED];
            // 24-bit pixels carry no alpha and become opaque, 0xFF.
            target[3] = bits == 32 ? source[FI_RGBA_ALPHA] : 0xFF;
        }
    }
    return bitmap;
}

} // namespace Korvane::Images
