#pragma once
// Characters into an IFile: each character's low byte (encoding 1) or the engine's
// UTF-8 coding (encoding 2); the units 0 and 0xFFFF are not written. Characters are
// gathered in memory and handed to the file by Flush (and when the writer is
// destroyed); flushing the file itself stays the caller's step.

#include "io/IFile.h"

#include <string>
#include <string_view>

namespace Korvane::IO
{

class TextWriter
{
public:
    enum Encoding
    {
        OneByte = 1,
        Utf8 = 2,
    };

    explicit TextWriter(IFile& file, int encoding = OneByte);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    int GetEncoding() const { return encoding; }
    void SetEncoding(int newEncoding) { encoding = newEncoding; }

    void Write(std::u16string_view text);
    void Write(char16_t character);
    // Writes 8-bit text byte for byte (markup of the writer's own).
    void WriteAscii(std::string_view text) { pending.append(text); }
    void Flush();

private:
    static constexpr std::size_t FlushThreshold = 1 << 16;

    IFile& file;
    int encoding;
    std::string pending;
};

} // namespace Korvane::IO
