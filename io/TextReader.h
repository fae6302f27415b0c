#pragma once
// Characters from an IFile, one byte per character (encoding 1) or in the engine's
// UTF-8 coding (encoding 2, see Utf8Units.h). A reader built on a file at position 0
// consumes a UTF-8 byte-order mark and switches to encoding 2. The encoding may change
// while reading. The file's position always stands right after the last character
// handed out, so other readers can go on where this one stopped.

#include "io/IFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Korvane::IO
{

class TextReader
{
public:
    enum Encoding
    {
        OneByte = 1,
        Utf8 = 2,
    };

    explicit TextReader(IFile& file);

    int GetEncoding() const { return encoding; }
    void SetEncoding(int newEncoding) { encoding = newEncoding; }
    IFile& GetFile() const { return file; }
    bool AtEnd() const { return file.GetPosition() >= file.GetSize(); }

    // The characters up to the next LF, CR or CR LF (not included), or to the end.
    std::u16string ReadLine();
    // Every character from the position to the end of the file.
    std::u16string ReadRest();

    // The bytes from the position to the end of the file, undecoded; `count` gets their
    // number.
    std::unique_ptr<std::uint8_t[]> ReadRestBytes(std::uint32_t& count);

    // Decodes `count` bytes; a multi-byte character cut off by the end of the bytes
    // raises the file's "Reading beyond end of file.".
    std::u16string Decode(const std::uint8_t* bytes, std::size_t count) const;
    // The same into `out`, which has room for `count` units; returns the units written.
    std::size_t Decode(const std::uint8_t* bytes, std::size_t count, char16_t* out) const;

private:
    IFile& file;
    int encoding = OneByte;
};

} // namespace Korvane::IO
