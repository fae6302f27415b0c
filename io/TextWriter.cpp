/*
 * Gathers characters as bytes in pending and passes them to the file in one Write per Flush. A
 * flush happens on reaching 65536 pending bytes, on an explicit call, or when the writer is
 * destroyed.
 */
#include "io/TextWriter.h"

#include "core/debug/Exception.h"
#include "io/Utf8Units.h"

namespace Korvane::IO
{

TextWriter::TextWriter(IFile& file, int encoding) : file(file), encoding(encoding) {}

TextWriter::~TextWriter()
{
    try
    {
        Flush();
    }
    catch (Debug::Exception* error)
    {
        delete error; // a destructor cannot report; Save flushes explicitly
    }
}

void TextWriter::Write(char16_t character)
{
    // Both units are dropped before encoding, in either encoding.
    if (character == 0 || character == 0xFFFF)
        return;
    if (encoding == Utf8)
        Utf8Units::Append(pending, character);
    else
        pending.push_back(char(character & 0xFF));
    // The threshold counts encoded bytes, not characters.
    if (pending.size() >= FlushThreshold)
        Flush();
}

void TextWriter::Write(std::u16string_view text)
{
    for (char16_t character : text)
        Write(character);
}

void TextWriter::Flush()
{
    if (pending.empty())
        return;
    std::string bytes;
    // The gathered bytes move to a local string, leaving pending empty before the file is written.
    bytes.swap(pending);
    file.Write(bytes.data(), std::uint32_t(bytes.size()));
}

} // namespace Korvane::IO
