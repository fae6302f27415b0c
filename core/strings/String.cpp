/*
 * Implements the engine string's copy-on-change storage and the conversions between 8-bit, UTF-16
 * and UTF-8 text. A String reads through the borrowed pointer while one is set and through its own
 * std::basic_string otherwise. Every member that changes the text first calls MakeOwned, so the
 * caller's buffer is never written. Widen and Narrow map code units one to one, while ToUtf8 and
 * FromUtf8 decode and re-encode whole code points, replacing anything malformed with U+FFFD.
 */
#include "core/strings/String.h"

namespace Korvane::Strings
{

template <typename T> const T* String<T>::EmptyText()
{
    // Borrow and the null-pointer constructor both use this terminated empty text, so Data never
    // yields null.
    static const T empty[1] = {T(0)};
    return empty;
}

template <typename T> String<T>& String<T>::operator=(const String& other)
{
    if (this != &other)
    {
        // The result always owns its characters, even when the source borrows.
        owned.assign(other.Data(), other.Length());
        borrowed = nullptr;
        borrowedLength = 0;
    }
    return *this;
}

template <typename T> String<T> String<T>::Borrow(const T* buffer, std::size_t length)
{
    String result;
    // A null buffer becomes the shared empty text with length 0, whatever length was passed.
    result.borrowed = buffer ? buffer : EmptyText();
    result.borrowedLength = buffer ? length : 0;
    return result;
}

template <typename T> void String<T>::MakeOwned()
{
    if (borrowed)
    {
        // Clearing borrowed is what switches Data and Length back to the owned storage.
        owned.assign(borrowed, borrowedLength);
        borrowed = nullptr;
        borrowedLength = 0;
    }
}

template <typename T> String<T>& String<T>::operator+=(View text)
{
    MakeOwned();
    owned.append(text);
    return *this;
}

template <typename T> String<T>& String<T>::operator+=(T character)
{
    MakeOwned();
    owned.push_back(character);
    return *this;
}

// These are the two instantiations that the header declares extern; the members are compiled only
// here.
template class String<char>;
template class String<char16_t>;

std::u16string Widen(std::string_view text)
{
    std::u16string result(text.size(), u'\0');
    // Each byte is zero-extended through unsigned char, so 0xE9 becomes U+00E9 rather than a
    // sign-extended unit.
    for (std::size_t i = 0; i < text.size(); ++i)
        result[i] = char16_t(static_cast<unsigned char>(text[i]));
    return result;
}

std::string Narrow(std::u16string_view text)
{
    std::string result(text.size(), '\0');
    // Units above 0xFF lose their high byte: U+20AC becomes 0xAC.
    for (std::size_t i = 0; i < text.size(); ++i)
        result[i] = char(text[i] & 0xFF);
    return result;
}

std::string ToUtf8(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char32_t code = text[i];
        // A high surrogate followed by a low one is one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner becomes U+FFFD.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
        {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (code >= 0xD800 && code < 0xE000)
            code = 0xFFFD;

        if (code < 0x80)
            result.push_back(char(code));
        else if (code < 0x800)
        {
            result.push_back(char(0xC0 | (code >> 6)));
            result.push_back(char(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            result.push_back(char(0xE0 | (code >> 12)));
            result.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(char(0x80 | (code & 0x3F)));
        }
        else
        {
            result.push_back(char(0xF0 | (code >> 18)));
            result.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            result.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    return result;
}

std::u16string FromUtf8(std::string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // Lead bytes 0x80 to 0xC1 (continuation bytes and overlong two-byte leads) get -1; 0xF5
        // and above get 2 here and are set to -1 on the next line.
        int extra = lead < 0x80 ? 0 : lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
        if (lead >= 0xF5)
            extra = -1;
        char32_t code = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        // The whole sequence must lie inside the text; one cut off at the end is invalid.
        bool valid = extra >= 0 && i + extra < text.size();
        for (int k = 1; valid && k <= extra; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        // Rejects overlong three- and four-byte forms, values past U+10FFFF and encoded
        // surrogates.
        if (valid && ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
                      (code >= 0xD800 && code < 0xE000)))
            valid = false;
        if (!valid)
        {
            // One U+FFFD per rejected lead byte, and decoding resumes at the next byte, so a
            // cut-off E2 82 at the end of the text yields two replacements.
            result.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (code >= 0x10000)
        {
            code -= 0x10000;
            result.push_back(char16_t(0xD800 + (code >> 10)));
            result.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        }
        else
            result.push_back(char16_t(code));
        i += extra + 1;
    }
    return result;
}

std::string FormatInt(long long value)
{
    return std::to_string(value);
}

std::u16string FormatIntWide(long long value)
{
    return Widen(std::to_string(value));
}

} // namespace Korvane::Strings
