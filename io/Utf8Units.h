#pragma once
// The engine's UTF-8 coding of 16-bit units, shared by the XML text reader and writer
// and the pack file's names. It works unit by unit (a surrogate pair becomes two
// three-byte sequences):
//   0x0001-0x007E  one byte
//   0x007F-0x07FE  0xC0 | unit >> 6, 0x80 | unit & 0x3F
//   0x07FF-0xFFFF  0xE0 | unit >> 12, 0x80 | (unit >> 6) & 0x3F, 0x80 | unit & 0x3F
// Reading also accepts four-byte leads (0xF0-0xF7) and keeps the low 16 bits. Lead
// bytes that no writer produces (0x80-0xBF, 0xF8-0xFF) read as U+FFFD.

#include <cstdint>
#include <string>

namespace Korvane::IO::Utf8Units
{

inline constexpr char16_t Replacement = 0xFFFD;

// Appends the coding of one unit. The unit 0 is written as the two bytes C0 80 so that
// it never ends a text early; the XML writer leaves out 0 and 0xFFFF itself.
inline void Append(std::string& out, char16_t unit)
{
    if (unit >= 0x0001 && unit <= 0x007E)
    {
        out.push_back(char(unit));
    }
    else if (unit <= 0x07FE)
    {
        out.push_back(char(0xC0 | (unit >> 6)));
        out.push_back(char(0x80 | (unit & 0x3F)));
    }
    else
    {
        out.push_back(char(0xE0 | (unit >> 12)));
        out.push_back(char(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(char(0x80 | (unit & 0x3F)));
    }
}

// How many bytes follow a lead byte.
inline int FollowingBytes(std::uint8_t lead)
{
    if (lead < 0x80)
        return 0;
    if (lead >= 0xC0 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF7)
        return 3;
    return 0; // 0x80-0xBF and 0xF8-0xFF stand alone
}

// The unit of a lead byte and its FollowingBytes(lead) following bytes.
inline char16_t Decode(std::uint8_t lead, const std::uint8_t* following)
{
    if (lead < 0x80)
        return lead;
    if (lead >= 0xC0 && lead <= 0xDF)
        return char16_t(((lead & 0x1F) << 6) | (following[0] & 0x3F));
    if (lead >= 0xE0 && lead <= 0xEF)
        return char16_t(((lead & 0x0F) << 12) | ((following[0] & 0x3F) << 6) |
                        (following[1] & 0x3F));
    if (lead >= 0xF0 && lead <= 0xF7)
        return char16_t(((following[0] & 0x0F) << 12) | ((following[1] & 0x3F) << 6) |
                        (following[2] & 0x3F));
    return Replacement;
}

} // namespace Korvane::IO::Utf8Units
