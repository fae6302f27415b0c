#pragma once
// The GUI's colours and the small value syntaxes of style properties.
//
// A colour is a pair: the 32-bit value 0xAARRGGBB, whose top byte is the colour's own
// opacity in the finished picture, and the blend alpha, how strongly a drawing call mixes
// it into what lies below. Text syntax (style sheets, image and text colours):
//
//   "none"                colour 0xFFFFFFFF, blend alpha 0 (draws nothing)
//   [#][AB x] digits      AB: the blend alpha in hex before an "x" (one digit doubled),
//                         0xFF without an "x"; digits: the colour in hex, at most eight;
//                         four or fewer have each digit doubled ("f80" -> 0x00FF8800,
//                         "8f80" -> 0x88FF8800), longer ones stand as written (so a
//                         six-digit colour has opacity 0).
//
// The four-value shorthand ("border-thickness", margins, paddings): up to four decimal
// integers, left top right bottom; one value sets all four, two set left/right and
// top/bottom, three set left, top, right with bottom taking the second.

#include "gui/drawing/Rect.h"

#include <cstdint>
#include <string_view>

namespace Skein::Drawing
{

struct Colour
{
    std::uint32_t value = 0x00ADDEAD;
    std::uint8_t blend = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

Colour ParseColour(std::u16string_view text);
Sides ParseShorthand(std::u16string_view text);

} // namespace Skein::Drawing
