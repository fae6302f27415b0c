#include "core/strings/Numerals.h"

#include "core/strings/String.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <locale.h>
#include <stdlib.h>

namespace Korvane::Strings
{

namespace
{

// Shared by the narrow and wide parsers: the characters are read as code units, and
// only the ASCII digits and letters take part.
template <typename Char> std::int64_t ParseNumeralText(std::basic_string_view<Char> text, int base)
{
    bool negative = false;
    auto hasPrefix = [&text](char second)
    { return text.size() >= 2 && text[0] == Char('0') && text[1] == Char(second); };
    auto takePrefix = [&]()
    {
        if (hasPrefix('x'))
        {
            base = 16;
            text.remove_prefix(2);
        }
        else if (hasPrefix('b'))
        {
            base = 2;
            text.remove_prefix(2);
        }
    };

    if (hasPrefix('x') || hasPrefix('b'))
        takePrefix();
    else if (!text.empty() && text[0] == Char('-'))
    {
        negative = true;
        text.remove_prefix(1);
        takePrefix();
    }

    // Unsigned arithmetic: an overlong numeral wraps around instead of overflowing.
    const std::uint64_t multiplier = static_cast<std::uint64_t>(static_cast<std::int64_t>(base));
    const bool lowerCase = base > 10;
    std::uint64_t accumulator = 0;
    for (Char character : text)
    {
        std::uint32_t code = static_cast<std::uint32_t>(character);
        if constexpr (sizeof(Char) == 1)
            code &= 0xFF;
        if (lowerCase && code >= 'A' && code <= 'Z')
            code += 'a' - 'A';

        accumulator *= multiplier;
        std::int64_t digit = -1;
        if (code >= '0' && code <= '9')
            digit = code - '0';
        else if (code >= 'a' && code <= 'z')
            digit = code - 'a' + 10;
        if (digit >= 0 && digit < base)
            accumulator += static_cast<std::uint64_t>(digit);
    }
    if (negative)
        accumulator = 0 - accumulator;
    return static_cast<std::int64_t>(accumulator);
}

// The "C" locale, made once: data files always use "." as the decimal point, whatever
// locale the process runs in.
locale_t ClassicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

float ParseTerminated(const char* text)
{
    return strtof_l(text, nullptr, ClassicLocale());
}

// Short texts are parsed from a buffer on the stack; the common case never allocates.
template <typename Char> float ParseFloatText(std::basic_string_view<Char> text)
{
    constexpr std::size_t StackLength = 64;
    char stackBuffer[StackLength + 1];
    std::string heapBuffer;
    char* buffer = stackBuffer;
    if (text.size() > StackLength)
    {
        heapBuffer.resize(text.size());
        buffer = heapBuffer.data();
    }

    std::size_t length = 0;
    for (Char character : text)
    {
        const std::uint32_t code =
            static_cast<std::uint32_t>(character) & (sizeof(Char) == 1 ? 0xFF : 0xFFFF);
        // Nothing outside ASCII takes part in a number; it ends the text like a terminator.
        if (code == 0 || code >= 0x80)
            break;
        buffer[length++] = char(code);
    }
    buffer[length] = '\0';
    return ParseTerminated(buffer);
}

// The decimal digits of a float and the position of its units digit, as the engine has
// always produced them: the significand is scaled by powers of ten and halved or
// doubled towards the binary exponent, dropping remainders, so the digits are
// truncated rather than rounded. Only for normal, finite, non-zero values.
struct FloatDigits
{
    std::string digits; // no trailing zeros, at least one digit
    int unitsPosition;  // index of the units digit in `digits` (negative: below 1)
};

FloatDigits DecomposeFloat(std::uint32_t bits)
{
    const int biasedExponent = int((bits >> 23) & 0xFF);
    std::uint64_t significand = (bits & 0x7FFFFF) | 0x800000;
    int binaryExponent = 150 - biasedExponent;
    int decimalShift = 0;

    while (binaryExponent > 0)
    {
        while (significand < 214748364)
        {
            significand *= 10;
            ++decimalShift;
        }
        significand /= 2;
        --binaryExponent;
    }
    while (binaryExponent < 0)
    {
        if (significand % 10 == 0 || significand >= (std::uint64_t(1) << 30))
        {
            significand /= 10;
            --decimalShift;
        }
        else
        {
            significand *= 2;
            ++binaryExponent;
        }
    }

    FloatDigits result;
    result.digits = std::to_string(significand);
    result.unitsPosition = int(result.digits.size()) - 1 - decimalShift;
    while (result.digits.size() > 1 && result.digits.back() == '0')
        result.digits.pop_back();
    return result;
}

// The texts of zero and the special values, or null for a normal value.
const char* SpecialText(std::uint32_t bits)
{
    const std::uint32_t biasedExponent = (bits >> 23) & 0xFF;
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (biasedExponent == 0)
        return fraction == 0 ? "0" : "Denom 0";
    if (biasedExponent == 255)
    {
        if (fraction != 0)
            return "#NaN#";
        return (bits >> 31) ? "#-INF#" : "#+INF#";
    }
    return nullptr;
}

} // namespace

std::int64_t ParseNumeral(std::string_view text, int base)
{
    return ParseNumeralText(text, base);
}

std::int64_t ParseNumeral(std::u16string_view text, int base)
{
    return ParseNumeralText(text, base);
}

float ParseFloat(std::string_view text)
{
    return ParseFloatText(text);
}

float ParseFloat(std::u16string_view text)
{
    return ParseFloatText(text);
}

// The engine's digits are kept wherever they read back as the same float. Files are
// written with them and read back with a correctly rounding parser, so a value of 1 or
// more whose truncated digits would come back as a lower float (about a third of them,
// from 1.678 on) is written with the shortest digits that do read back instead; it would
// otherwise drift down each time a profile is saved and loaded. Values below 1 keep the
// engine's digits, which read back at most a few units low.
std::string FormatFloat(float value)
{
    std::string text = FormatFloatDigits(value);
    if (std::fabs(value) >= 1.0f && std::isfinite(value) &&
        ParseFloat(std::string_view(text)) != value)
    {
        char buffer[64];
        const auto result =
            std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
        text.assign(buffer, result.ptr);
        if (text.find('.') == std::string::npos)
            text += '.';
    }
    return text;
}

std::string FormatFloatDigits(float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    if (const char* special = SpecialText(bits))
        return special;

    const FloatDigits decomposed = DecomposeFloat(bits);
    const std::string& digits = decomposed.digits;
    const int units = decomposed.unitsPosition;

    std::string text;
    if (bits >> 31)
        text += '-';
    if (units < 0)
    {
        text += "0.";
        text.append(std::size_t(-units - 1), '0');
        text += digits;
    }
    else if (std::size_t(units) < digits.size())
    {
        text.append(digits, 0, std::size_t(units) + 1);
        text += '.';
        text.append(digits, std::size_t(units) + 1);
    }
    else
    {
        text += digits;
        text.append(std::size_t(units) + 1 - digits.size(), '0');
        text += '.';
    }
    return text;
}

std::u16string FormatFloatWide(float value)
{
    return Widen(FormatFloat(value));
}

// The limited form starts from the full text: the integer part is always written whole
// (a value below 1 writes its "0", which counts as a digit); digits after the point are
// written while fewer than maxDigits have been written, the zeros that lead the
// fraction of a value below 1 not counting; the rest is dropped, not rounded. Zeros are
// then appended after the point up to minDigits digits.
std::u16string FormatFloatWide(float value, int maxDigits, int minDigits)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    if ((bits & 0x7FFFFFFF) == 0)
    {
        if (minDigits < 2)
            return u"0";
        return u"0." + std::u16string(std::size_t(minDigits - 1), u'0');
    }
    const std::string full = FormatFloatDigits(value);
    if (SpecialText(bits))
        return Widen(full);

    const std::size_t point = full.find('.');
    std::string text = full.substr(0, point + 1);
    int written = 0;
    for (char character : text)
        if (character >= '0' && character <= '9')
            ++written;

    const bool belowOne = text == "0." || text == "-0.";
    bool leadingZeros = belowOne;
    for (std::size_t i = point + 1; i < full.size() && written < maxDigits; ++i)
    {
        text += full[i];
        if (leadingZeros && full[i] == '0')
            continue;
        leadingZeros = false;
        ++written;
    }
    while (written < minDigits)
    {
        text += '0';
        ++written;
    }
    return Widen(text);
}

} // namespace Korvane::Strings
