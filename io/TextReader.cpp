/*
 * Turns the bytes of an IFile into 16-bit characters, either one per byte or through Utf8Units,
 * and leaves the file position right after the last character consumed. The constructor picks the
 * encoding from a byte-order mark. ReadLine reads 512-byte chunks and seeks back to just past the
 * line end. ReadRest takes all remaining bytes through ReadRestBytes and hands them to Decode,
 * whose SSE2 path widens runs of plain bytes 16 at a time.
 */
#include "io/TextReader.h"

#include "io/Exception.h"
#include "io/Utf8Units.h"

#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>

namespace Korvane::IO
{

TextReader::TextReader(IFile& file) : file(file)
{
    // Only a reader that starts at the file's beginning looks for a mark; anywhere else the
    // encoding stays one-byte until SetEncoding changes it.
    if (file.GetPosition() != 0)
        return;
    std::uint8_t mark[3];
    // The mark is the three bytes EF BB BF. When they match, the position stays after them;
    // otherwise the file is rewound so that those bytes are read as text.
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
        // Whether this chunk reaches the end of the file. This decides below whether a cut-off
        // character is an error or simply waits for the next chunk.
        bool atEnd = start + got >= file.GetSize();
        std::uint32_t used = 0;
        while (used < got)
        {
            std::uint8_t lead = chunk[used];
            int following = encoding == Utf8 ? Utf8Units::FollowingBytes(lead) : 0;
            // used + following is the index of the character's last byte. For a three-byte lead at
            // index 510 of 512 bytes it is 512, so the character is incomplete in this chunk.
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
                // The chunk was read past the line end, so the position is put right after the LF.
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
                // The CR was the chunk's last byte, so one more byte is read. Unless it is an LF,
                // the position goes back to just after the CR; at end of file nothing is read and
                // the position stays.
                file.Seek(start + used);
                std::uint8_t next;
                if (file.ReadSome(&next, 1) == 1 && next != '\n')
                    file.Seek(start + used);
                return line;
            }
            line.push_back(character);
        }
        // The whole chunk, or all of it before a character cut off at its end, has joined the
        // line; the next pass starts at the first unused byte.
        file.Seek(start + used);
    }
}

std::u16string TextReader::Decode(const std::uint8_t* bytes, std::size_t count) const
{
    std::u16string text;
    // Each character takes at least one byte, so count units are enough; the string is then shrunk
    // to the units actually written.
    text.resize(count);
    text.resize(Decode(bytes, count, text.data()));
    return text;
}

std::size_t TextReader::Decode(const std::uint8_t* bytes, std::size_t count, char16_t* out) const
{
    // Runs of bytes below 0x80 (all of them in one-byte text) are widened 16 at a time.
    const bool oneByte = encoding != Utf8;
    std::size_t i = 0;
    std::size_t written = 0;
    while (i < count)
    {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        while (i + 16 <= count)
        {
            __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            // In UTF-8, a byte with the high bit set ends the fast path; that character is decoded
            // singly before 16-byte runs are tried again.
            if (!oneByte && _mm_movemask_epi8(chunk) != 0)
                break;
            // Unpacking against zero widens each byte to a 16-bit unit with a zero high byte, the
            // low 8 bytes first.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written),
                             _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written + 8),
                             _mm_unpackhi_epi8(chunk, zero));
            i += 16;
            written += 16;
        }
        if (i >= count)
            break;
#endif
        std::uint8_t lead = bytes[i];
        if (oneByte || lead < 0x80)
        {
            out[written++] = lead;
            ++i;
            continue;
        }
        int following = Utf8Units::FollowingBytes(lead);
        // Unlike in ReadLine, a sequence cut off here always raises, since no further bytes can
        // follow.
        if (i + following >= count)
            throw new FileException(file, u"Reading beyond end of file.");
        out[written++] = Utf8Units::Decode(lead, bytes + i + 1);
        i += 1 + following;
    }
    return written;
}

std::unique_ptr<std::uint8_t[]> TextReader::ReadRestBytes(std::uint32_t& count)
{
    // At the end of the file count is 0, the array is empty and nothing is read.
    count = file.GetSize() - file.GetPosition();
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(count);
    if (count > 0)
        file.Read(bytes.get(), count);
    return bytes;
}

std::u16string TextReader::ReadRest()
{
    std::uint32_t count;
    auto bytes = ReadRestBytes(count);
    return Decode(bytes.get(), count);
}

} // namespace Korvane::IO
