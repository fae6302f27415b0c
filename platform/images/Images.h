#pragma once
// Image decoding with FreeImage from the bytes of a file of the virtual file system.
// The extension chooses the decoder: JPEG, PNG, Targa and TIFF are supported; the other
// formats FreeImage knows are recognised and refused. Bitmaps come out top row first,
// with 1 byte (grey) or 4 bytes (A8R8G8B8: blue, green, red, alpha in memory) per pixel.

#include <memory>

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
    // Fails with a file exception naming the file.
    static std::unique_ptr<Korvane::Collections::Bitmap> Load(Korvane::IO::IFile& file);
};

} // namespace Korvane::Images
