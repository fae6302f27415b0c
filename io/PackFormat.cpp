/*
 * Encodes integers and strings in the pack directory codings, appending the bytes to a string
 * buffer.
 */
#include "io/PackFormat.h"

#include "io/Utf8Units.h"

namespace Korvane::IO::PackFormat
{

void AppendPackedInteger(std::string& out, std::int64_t value)
{
    // Subtracting from 0 as uint64 also covers the most negative value. Example: 100 gives 0x64
    // (magnitude 36 with "more" set), then 0x01.
    std::uint64_t magnitude = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    std::uint8_t first = (value < 0 ? 0x80 : 0x00) | (magnitude & 0x3F);
    magnitude >>= 6;
    if (magnitude != 0)
        first |= 0x40;
    out.push_back(char(first));
    while (magnitude != 0)
    {
        std::uint8_t next = magnitude & 0x7F;
        magnitude >>= 7;
        if (magnitude != 0)
            next |= 0x80;
        out.push_back(char(next));
    }
}

void AppendPackedString(std::string& out, std::u16string_view text)
{
    AppendPackedInteger(out, std::int64_t(text.size()));
    for (char16_t unit : text)
        Utf8Units::Append(out, unit);
}

} // namespace Korvane::IO::PackFormat
