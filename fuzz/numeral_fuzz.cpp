// The numeral parser and the float formatting from arbitrary bytes. Beyond not
// crashing: a formatted float of 1 or more reads back as the same float, a smaller one
// never reads back higher, and the limited form writes no more than it may.
#include "core/strings/Numerals.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Korvane::Strings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view narrow(reinterpret_cast<const char*>(data), size);
    std::u16string wide(size / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));

    const int base = size ? 1 + data[0] % 40 : 10;
    ParseNumeral(narrow, base);
    ParseNumeral(std::u16string_view(wide), base);
    ParseNumeral(narrow, 10);
    ParseFloat(narrow);
    ParseFloat(std::u16string_view(wide));

    if (size >= 4)
    {
        std::uint32_t bits;
        std::memcpy(&bits, data, 4);
        const float value = std::bit_cast<float>(bits);
        const std::string text = FormatFloat(value);
        if (std::isnormal(value))
        {
            if (text.find_first_of("eE") != std::string::npos)
                std::abort();
            const float back = ParseFloat(std::string_view(text));
            if (std::fabs(value) >= 1.0f ? back != value : std::fabs(back) > std::fabs(value))
                std::abort();
        }
        const int maxDigits = size > 4 ? data[4] % 12 : 2;
        const int minDigits = size > 5 ? data[5] % 12 : 2;
        FormatFloatWide(value, maxDigits, minDigits);
    }
    return 0;
}
