#include "core/strings/Numerals.h"

#include <bit>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace Korvane::Strings;

namespace
{

struct NumeralCase
{
    const char* text;
    int base;
    std::int64_t expected;
};

TEST(Numerals, ParseNumeralFollowsTheEngineRules)
{
    const NumeralCase cases[] = {
        {"0x1f", 10, 31},
        {"0x1F", 10, 31},
        {"-0x10", 10, -16},
        {"0b101", 10, 5},
        {"-0b11", 10, -3},
        {"-12", 10, -12},
        {"12 3", 10, 1203},
        {"1,5", 10, 105},
        {"ff", 16, 255},
        {"FF", 16, 255},
        {"FF", 10, 0},
        {"z", 36, 35},
        {"19", 8, 8},
        {"", 10, 0},
        {"-", 10, 0},
        {"0x", 10, 0},
        {"--5", 10, -5},
        {"2147483648", 10, 2147483648LL},
        {"-9223372036854775808", 10, std::numeric_limits<std::int64_t>::min()},
    };
    for (const NumeralCase& c : cases)
    {
        EXPECT_EQ(ParseNumeral(std::string_view(c.text), c.base), c.expected)
            << '"' << c.text << "\" base " << c.base;
        const std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
        EXPECT_EQ(ParseNumeral(std::u16string_view(wide), c.base), c.expected)
            << "wide \"" << c.text << "\" base " << c.base;
    }
}

TEST(Numerals, ParseNumeralIgnoresNonAsciiDigitsAndSurvivesOverflow)
{
    // U+0661 is an Arabic-Indic one and U+FF11 a full-width one: neither is a digit here,
    // though their low bytes (0x61, 0x11) could pass for "a".
    EXPECT_EQ(ParseNumeral(std::u16string_view(u"1\u0661"), 16), 16);
    EXPECT_EQ(ParseNumeral(std::u16string_view(u"\uFF11"), 10), 0);
    // Too many digits wrap around instead of overflowing.
    EXPECT_NO_FATAL_FAILURE(ParseNumeral(std::string_view("99999999999999999999999999"), 10));
    EXPECT_NO_FATAL_FAILURE(ParseNumeral(std::string_view("zzzzzzzzzzzzzzzz"), 36));
}

TEST(Numerals, ParseFloatReadsTheLeadingNumber)
{
    EXPECT_EQ(ParseFloat(std::string_view("1.5")), 1.5f);
    EXPECT_EQ(ParseFloat(std::string_view("  -2.25xyz")), -2.25f);
    EXPECT_EQ(ParseFloat(std::string_view("+3e2")), 300.0f);
    EXPECT_EQ(ParseFloat(std::string_view("abc")), 0.0f);
    EXPECT_EQ(ParseFloat(std::string_view("")), 0.0f);
    EXPECT_EQ(ParseFloat(std::u16string_view(u"0.75")), 0.75f);
    // A code unit outside ASCII ends the number even if its low byte is a digit.
    EXPECT_EQ(ParseFloat(std::u16string_view(u"2\u0135")), 2.0f);
    // Longer than the parser's stack buffer.
    EXPECT_EQ(ParseFloat(std::string(100, ' ') + "6.5"), 6.5f);
}

// The decimal point of data files is "." whatever locale the process runs in. The test
// needs a locale with a decimal comma; it builds one with localedef when none is
// installed.
TEST(Numerals, ParseFloatIgnoresTheProcessLocale)
{
    const char* name = "de_DE.UTF-8";
    if (!std::setlocale(LC_NUMERIC, name))
    {
        const std::filesystem::path directory =
            std::filesystem::path(CORVELLE_BINARY_DIR) / "test-locales";
        std::filesystem::create_directories(directory);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (directory / name).string() + "' >/dev/null 2>&1";
        if (!std::filesystem::exists(directory / name))
            static_cast<void>(std::system(command.c_str()));
        setenv("LOCPATH", directory.c_str(), 1);
        if (!std::setlocale(LC_NUMERIC, name))
            GTEST_SKIP() << "no locale with a decimal comma could be made";
    }
    ASSERT_EQ(std::strtof("1,5", nullptr), 1.5f) << "the locale does not use a decimal comma";

    EXPECT_EQ(ParseFloat(std::string_view("1.5")), 1.5f);
    EXPECT_EQ(ParseFloat(std::string_view("1,5")), 1.0f);
    EXPECT_EQ(FormatFloat(2.5f), "2.5");
    std::setlocale(LC_NUMERIC, "C");
}

struct FloatCase
{
    float value;
    const char* expected;
};

TEST(Numerals, FormatFloatWritesTruncatedPlainDigits)
{
    const FloatCase cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {1.0f, "1."},
        {10.0f, "10."},
        {640.0f, "640."},
        {0.5f, "0.5"},
        {-2.5f, "-2.5"},
        {3.14159f, "3.14159007"},
        {0.001f, "0.001000000015"},
        {1e10f, "10000000000."},
        {FLT_MAX, "340282346638528859811704183484516925440."},
        {1.67793834f, "1.6779383"},
        {std::numeric_limits<float>::infinity(), "#+INF#"},
        {-std::numeric_limits<float>::infinity(), "#-INF#"},
        {std::numeric_limits<float>::quiet_NaN(), "#NaN#"},
        {std::bit_cast<float>(0xFFC00001u), "#NaN#"},
        {std::numeric_limits<float>::denorm_min(), "Denom 0"},
        {-1e-40f, "Denom 0"},
    };
    for (const FloatCase& c : cases)
    {
        EXPECT_EQ(FormatFloat(c.value), c.expected)
            << "bits " << std::bit_cast<std::uint32_t>(c.value);
        const std::string expected = c.expected;
        EXPECT_EQ(FormatFloatWide(c.value), std::u16string(expected.begin(), expected.end()));
    }

    // Where the truncated digits would read back as a lower float, a value of 1 or more
    // is written with the shortest digits that do not.
    EXPECT_EQ(FormatFloatDigits(FLT_MAX), "340282320000000000000000000000000000000.");
    EXPECT_EQ(FormatFloatDigits(1.67793834f), "1.67793828");
    EXPECT_EQ(FormatFloatDigits(3.14159f), "3.14159007");

    // The smallest normal float: "0.", 37 zeros, then its digits.
    const std::string smallest = FormatFloat(FLT_MIN);
    EXPECT_EQ(smallest.rfind("0." + std::string(37, '0'), 0), 0u) << smallest;
    EXPECT_NE(smallest[39], '0') << smallest;
}

// Values of 1 and more read back exactly; smaller ones may come back a few units low,
// since the digits are truncated, but never high. Walks the whole float range with a stride.
TEST(Numerals, FormatFloatReadsBack)
{
    for (std::uint32_t bits = 0x00800000u; bits < 0x7F800000u; bits += 0x00001F3Bu)
    {
        for (const std::uint32_t sign : {0u, 0x80000000u})
        {
            const float value = std::bit_cast<float>(bits | sign);
            const std::string text = FormatFloat(value);
            ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
            const float back = ParseFloat(std::string_view(text));
            if (std::fabs(value) >= 1.0f)
                ASSERT_EQ(back, value) << text;
            else
            {
                const std::uint32_t backBits = std::bit_cast<std::uint32_t>(std::fabs(back));
                ASSERT_LE(backBits, bits) << text;
                ASSERT_LE(bits - backBits, 4u) << text;
            }
        }
    }
}

struct LimitedCase
{
    float value;
    int maxDigits;
    int minDigits;
    const char16_t* expected;
};

TEST(Numerals, LimitedFormKeepsAFewDigits)
{
    const LimitedCase cases[] = {
        {1.0f, 2, 2, u"1.0"},    {4.9f, 2, 2, u"4.9"},
        {0.25f, 2, 2, u"0.2"},   {0.0f, 2, 2, u"0.0"},
        {-0.0f, 2, 2, u"0.0"},   {0.0f, 1, 1, u"0"},
        {0.0f, 3, 3, u"0.00"},   {2.5f, 1, 1, u"2."},
        {3.0f, 2, 4, u"3.000"},  {0.001f, 2, 2, u"0.001"},
        {-2.5f, 2, 2, u"-2.5"},  {12.75f, 2, 2, u"12."},
        {123.5f, 2, 2, u"123."}, {12.75f, 3, 3, u"12.7"},
        {0.5f, 5, 1, u"0.5"},    {std::numeric_limits<float>::infinity(), 2, 2, u"#+INF#"},
    };
    for (const LimitedCase& c : cases)
        EXPECT_EQ(FormatFloatWide(c.value, c.maxDigits, c.minDigits), c.expected)
            << c.value << " max " << c.maxDigits << " min " << c.minDigits;
}

} // namespace
