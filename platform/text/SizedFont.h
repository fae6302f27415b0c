#pragma once
// A face chain at one pixel size and transform, as the GUI draws text with it. Glyphs
// are looked up along the chain: the first face that maps a character draws it, at that
// face's scale. A character no face maps is drawn as the glyph of character code 0, and
// where that is unmapped too, as an empty box, so every request ends with a glyph.
//
// A sized font belongs to its user and is used by one thread at a time. Cached glyphs
// belong to the sized font and go with it.

#include "platform/text/Glyph.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

struct FT_FaceRec_;
struct FT_GlyphRec_;

namespace Korvane::Text
{

class FontFace;

// A 3 × 3 transform in the engine's row-vector convention: rows 0 and 1 hold the linear
// part read as FreeType's (xx, xy) and (yx, yy), row 2 the translation in pixels.
struct FontTransform
{
    float values[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

struct FontSize
{
    float width = 12;
    float height = 12;
};

struct Kerning
{
    float x = 0;
    float y = 0;
};

class SizedFont
{
public:
    // Takes one reference on `chain`, its first face.
    SizedFont(FontFace& chain, FontSize size, const FontTransform& transform);
    ~SizedFont();
    SizedFont(const SizedFont&) = delete;
    SizedFont& operator=(const SizedFont&) = delete;

    // With `cache`, the glyph belongs to this font and a second request for the same code
    // returns the same object; without, the caller owns (deletes) the glyph. Raises
    // "Cannot load glyphs." when U+FFFD is mapped but cannot be loaded.
    Glyph* GetGlyph(char32_t code, bool cache);
    // The first face's kerning of the pair, in pixels (zero where the face has none).
    Kerning GetKerning(char32_t left, char32_t right);

    FontFace& GetChain() const { return *chain; }
    FontSize GetSize() const { return size; }
    const FontTransform& GetTransform() const { return transform; }
    std::uint32_t GetPixelWidth() const { return pixelWidth; }
    std::uint32_t GetPixelHeight() const { return pixelHeight; }

private:
    // What a lookup found: the face of the chain that maps the code and its index.
    struct Mapping
    {
        FontFace* face = nullptr;
        std::uint32_t index = 0;
    };

    Mapping Map(char32_t code) const;
    // Sets the pixel size and the transform (with the face's scale) on the face.
    void Prepare(FontFace& face) const;
    // The glyph of `code` from the first face that maps it; null when no face maps it or
    // it cannot be loaded (U+FFFD that cannot be loaded raises instead).
    FT_GlyphRec_* LoadOutline(char32_t code);
    FT_GlyphRec_* MakeEmptyBox() const;
    Glyph* Keep(char32_t code, FT_GlyphRec_* outline, bool cache);

    FontFace* chain;
    FontSize size;
    FontTransform transform;
    std::uint32_t pixelWidth;
    std::uint32_t pixelHeight;
    // FreeType's 2 × 2 matrix in 16.16 and the translation in 26.6.
    std::int64_t matrix[4];
    std::int64_t delta[2];
    std::unordered_map<char32_t, std::unique_ptr<Glyph>> glyphCache;
};

} // namespace Korvane::Text
