#pragma once
// One glyph of a sized font: a FreeType outline, turned into an 8-bit coverage bitmap
// the first time it is rendered. Advances and boxes are in pixels with y pointing down
// (the GUI's screen convention); FreeType's own y points up.

#include <cstdint>
#include <optional>

struct FT_GlyphRec_;

namespace Korvane::Text
{

class SizedFont;

// A rendered glyph's coverage: `rows` lines of `width` bytes, `pitch` bytes apart (a
// negative pitch runs bottom-up), placed `left` pixels right of the pen and with its
// top row `top` pixels above the baseline.
struct GlyphBitmap
{
    const std::uint8_t* buffer = nullptr;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    std::int32_t pitch = 0;
};

// The control box relative to the pen, y pointing down.
struct GlyphBox
{
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

class Glyph
{
public:
    // Takes over `glyph` (a copy made with FT_Get_Glyph, or built by the sized font).
    Glyph(SizedFont& font, FT_GlyphRec_* glyph);
    ~Glyph();
    Glyph(const Glyph&) = delete;
    Glyph& operator=(const Glyph&) = delete;

    SizedFont& GetFont() const { return *font; }
    float GetAdvanceX() const { return advanceX; }
    float GetAdvanceY() const { return advanceY; }

    // Raises "Cannot render glyph." when FreeType cannot make the bitmap; later calls
    // return the bitmap made by the first.
    const GlyphBitmap& Render();
    bool IsRendered() const { return bitmap.has_value(); }
    GlyphBox GetBox() const;

private:
    SizedFont* font;
    FT_GlyphRec_* glyph;
    std::optional<GlyphBitmap> bitmap;
    float advanceX;
    float advanceY;
};

} // namespace Korvane::Text
