#include "io/TextReader.h"

#include "io/Exception.h"
#include "io/Utf8Units.h"

#include <array>
#include <memory>

namespace Korvane::IO
{

TextReader::TextReader(IFile& file) : file(file)
{
    if (file.GetPosition() != 0)
        return;
    std::uint8_t mark[3];
    if (file.ReadSome(mark, 3) == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF)
        encoding = Utf8;
    else
        file.Seek(0);
}

std::u16string TextReader::ReadLine()
{
    std::u16string line;
    std::array<std::uint8_t, 512> chunk;
    for (;;)
    {
        std::uint32_t start = file.GetPosition();
        std::uint32_t got = file.ReadSome(chunk.data(), std::uint32_t(chunk.size()));
        if (got == 0)
            return line;
        bool atEnd = start + got >= file.GetSize();
        std::uint32_t used = 0;
        while (used < got)
        {
            std::uint8_t lead = chunk[used];
            int following = encoding == Utf8 ? Utf8Units::FollowingBytes(lead) : 0;
            if (used + following >= got)
            {
                if (atEnd)
                    throw new FileException(file, u"Reading beyond end of file.");
                break; // the character continues in the next chunk
            }
            char16_t character =
                encoding == Utf8 ? Utf8Units::Decode(lead, &chunk[used + 1]) : char16_t(lead);
            used += 1 + following;
            if (character == u'\n')
            {
                file.Seek(start + used);
                return line;
            }
            if (character == u'\r')
            {
                // A directly following LF belongs to the line end; anything else stays unread.
                if (used < got)
                {
                    if (chunk[used] == '\n')
                        ++used;
                    file.Seek(start + used);
                    return line;
                }
                file.Seek(start + used);
                std::uint8_t next;
                if (file.ReadSome(&next, 1) == 1 && next != '\n')
                    file.Seek(start + used);
                return line;
            }
            line.push_back(character);
        }
        file.Seek(start + used);
    }
}

std::u16string TextReader::Decode(const std::uint8_t* bytes, std::size_t count) const
{
    std::u16string text;
    text.resize(count);
    char16_t* out = text.data();
    if (encoding != Utf8)
    {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = bytes[i];
        return text;
    }
    std::size_t i = 0;
    std::size_t written = 0;
    while (i < count)
    {
        std::uint8_t lead = bytes[i];
        if (lead < 0x80)
        {
            out[written++] = lead;
            ++i;
            continue;
        }
        int following = Utf8Units::FollowingBytes(lead);
        if (i + following >= count)
            throw new FileException(file, u"Reading beyond end of file.");
        out[written++] = Utf8Units::Decode(lead, bytes + i + 1);
        i += 1 + following;
    }
    text.resize(written);
    return text;
}

std::u16string TextReader::ReadRest()
{
    std::uint32_t left = file.GetSize() - file.GetPosition();
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(left);
    if (left > 0)
        file.Read(bytes.get(), left);
    return Decode(bytes.get(), left);
}

} // namespace Korvane::IO
