/*
 * Parses the text forms of colours and the four-value side shorthand that the header describes.
 * Both parsers are lenient: characters they do not expect are skipped rather than rejected, so any
 * input gives some value and never an error.
 */
#include "gui/drawing/Colour.h"

#include <vector>

namespace Skein::Drawing
{

namespace
{

// Returns the value of one hexadecimal digit, or -1 for any other character, which lets Digits
// skip it.
int HexDigit(char16_t character)
{
    if (character >= u'0' && character <= u'9')
        return character - u'0';
    if (character >= u'a' && character <= u'f')
        return character - u'a' + 10;
    if (character >= u'A' && character <= u'F')
        return character - u'A' + 10;
    return -1;
}

// The hexadecimal digits of `text`, others skipped, at most `limit`.
std::vector<int> Digits(std::u16string_view text, std::size_t limit)
{
    std::vector<int> digits;
    for (char16_t character : text)
    {
        int digit = HexDigit(character);
        // Digits past the limit are dropped without error, and the rest of the text is still
        // scanned.
        if (digit >= 0 && digits.size() < limit)
            digits.push_back(digit);
    }
    return digits;
}

std::u16string_view Trimmed(std::u16string_view text)
{
    // Any character at or below space, control characters included, counts as whitespace.
    while (!text.empty() && text.front() <= u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() <= u' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

Colour ParseColour(std::u16string_view text)
{
    text = Trimmed(text);
    if (text == u"none")
        return {0xFFFFFFFFu, 0};
    if (!text.empty() && text.front() == u'#')
        text.remove_prefix(1);
    Colour colour;
    colour.blend = 0xFF;
    // The search starts at index 1, so an 'x' in the first position is not taken as the blend
    // prefix.
    std::size_t cross = text.find(u'x', 1);
    if (cross != std::u16string_view::npos)
    {
        std::vector<int> alpha =
            Digits(text.substr(cross >= 2 ? cross - 2 : 0, cross >= 2 ? 2 : cross), 2);
        if (alpha.size() == 1)
            colour.blend = std::uint8_t(alpha[0] * 17);
        else if (alpha.size() == 2)
            colour.blend = std::uint8_t(alpha[0] * 16 + alpha[1]);
        // Drops the blend prefix and the 'x', including any characters before the last two.
        text.remove_prefix(cross + 1);
    }
    std::vector<int> digits = Digits(text, 8);
    std::uint32_t value = 0;
    // Short forms double each digit into a byte: "f80" builds 0xFF, then 0xFF88, then 0xFF8800.
    // Five to eight digits are packed four bits each. No digits at all gives 0.
    if (digits.size() <= 4)
        for (int digit : digits)
            value = value << 8 | std::uint32_t(digit * 17);
    else
        for (int digit : digits)
            value = value << 4 | std::uint32_t(digit);
    colour.value = value;
    return colour;
}

Sides ParseShorthand(std::u16string_view text)
{
    std::int32_t values[4] = {};
    int count = 0;
    std::size_t at = 0;
    while (at < text.size() && count < 4)
    {
        while (at < text.size() && text[at] == u' ')
            ++at;
        if (at >= text.size())
            break;
        bool negative = text[at] == u'-';
        if (negative)
            ++at;
        std::int64_t number = 0;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9')
        {
            // The clamp at 1 << 24 stops long digit runs from overflowing the accumulator or the
            // int32 result.
            number = std::min<std::int64_t>(number * 10 + (text[at] - u'0'), 1 << 24);
            ++at;
        }
        // Anything after the digits, up to the next space, is skipped, such as a unit suffix. A
        // lone '-' or a word with no leading digits counts as 0.
        while (at < text.size() && text[at] != u' ')
            ++at;
        values[count++] = std::int32_t(negative ? -number : number);
    }
    // Values after the fourth are ignored. For example, "1 2" gives {1, 2, 1, 2} and "1 2 3" gives
    // {1, 2, 3, 2}.
    switch (count)
    {
    case 0:
        return {};
    case 1:
        return {values[0], values[0], values[0], values[0]};
    case 2:
        return {values[0], values[1], values[0], values[1]};
    case 3:
        return {values[0], values[1], values[2], values[1]};
    default:
        return {values[0], values[1], values[2], values[3]};
    }
}

} // namespace Skein::Drawing
