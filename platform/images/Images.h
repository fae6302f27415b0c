#pragma once
// Image decoding with FreeImage from the bytes of a file of the virtual file system.
// The extension chooses the decoder: JPEG, PNG, Targa and TIFF are supported; the other
// formats FreeImage knows are recognised and refused. Bitmaps come out top row first,
// with 1 byte (grey) or 4 bytes (A8R8G8B8: blue, green, red, alpha in memory) per pixel.

#include <memory>
#include <string>
#include <vector>

namespace Korvane::Collections
{
class Bitmap;
}

namespace Korvane::IO
{
class IFile;
}

namespace Korvane::Images
{

class Images
{
public:
    // Fails with a file exception naming the file. The image library's warnings about the
    // file go to standard error in one line.
    static std::unique_ptr<Korvane::Collections::Bitmap> Load(Korvane::IO::IFile& file);

private:
    // `warnings`: what the library said so far, for the error text.
    static std::unique_ptr<Korvane::Collections::Bitmap>
    Decode(Korvane::IO::IFile& file, const std::vector<std::string>& warnings);
};

} // namespace Korvane::Images
