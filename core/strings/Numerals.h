#pragma once
// The engine's numeral parser and float formatting. Every integer read from data and
// every float written as text goes through these, so their results are part of the
// file formats: they are reproduced digit for digit, not delegated to the C library.

#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::Strings
{

// Reads "0x…" in base 16 and "0b…" in base 2 (also after a leading "-"), otherwise the
// given base with an optional leading "-". Every character multiplies the accumulator
// by the base; only digits below the base add to it, so "1,5" reads as 105.
std::int64_t ParseNumeral(std::string_view text, int base = 10);
std::int64_t ParseNumeral(std::u16string_view text, int base = 10);

// Decimal float with "C" conventions whatever the process locale. Accepts what strtof
// accepts in the "C" locale for the leading part of the text; anything unparsable is 0.
float ParseFloat(std::string_view text);
float ParseFloat(std::u16string_view text);

// Plain digits without exponent, truncated rather than rounded: 1.0 -> "1.",
// 0.5 -> "0.5", 0 -> "0"; "Denom 0", "#+INF#", "#-INF#" and "#NaN#" for special values.
// A value of 1 or more always reads back as the same float with ParseFloat: where the
// truncated digits would not, the shortest digits that do are written.
std::string FormatFloat(float value);
// The truncated digits alone, whether or not they read back.
std::string FormatFloatDigits(float value);
std::u16string FormatFloatWide(float value);

// The limited wide form: at most maxDigits digits (a value below 1 counts its leading
// "0"), then zeros after the point until minDigits digits have been written.
std::u16string FormatFloatWide(float value, int maxDigits, int minDigits);

} // namespace Korvane::Strings
