#include "platform/text/SizedFont.h"

#include "core/debug/Exception.h"
#include "platform/text/FontFace.h"

#include <algorithm>
#include <cmath>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

namespace Korvane::Text
{

namespace
{

// FreeType takes pixel sizes as unsigned integers: sizes are truncated, and nonsense
// (negative, not a number, huge) becomes 0, which FreeType reads as "as the other side".
std::uint32_t PixelsOf(float size)
{
    if (!(size > 0))
        return 0;
    return std::uint32_t(std::min(size, 65535.0f));
}

// Fixed-point values for FreeType, saturated: scales and transforms come from data, and
// a value beyond the range (or not a number) must not wrap around.
std::int64_t FixedOf(double value, double unit)
{
    const double scaled = value * unit;
    if (!(scaled == scaled))
        return 0;
    constexpr double limit = 2147483647.0;
    return std::int64_t(std::clamp(scaled, -limit, limit));
}

} // namespace

SizedFont::SizedFont(FontFace& chain, FontSize size, const FontTransform& transform)
    : chain(&chain), size(size), transform(transform), pixelWidth(PixelsOf(size.width)),
      pixelHeight(PixelsOf(size.height))
{
    chain.AddReference();
    const auto& values = transform.values;
    matrix[0] = FixedOf(values[0][0], 65536);
    matrix[1] = FixedOf(values[0][1], 65536);
    matrix[2] = FixedOf(values[1][0], 65536);
    matrix[3] = FixedOf(values[1][1], 65536);
    delta[0] = FixedOf(values[2][0], 64);
    delta[1] = FixedOf(values[2][1], 64);
}

SizedFont::~SizedFont()
{
    glyphCache.clear();
    chain->Release();
}

SizedFont::Mapping SizedFont::Map(char32_t code) const
{
    for (FontFace* face = chain; face; face = face->GetFallback())
        if (const FT_UInt index = FT_Get_Char_Index(face->GetFace(), code))
            return Mapping{face, index};
    return Mapping{};
}

void SizedFont::Prepare(FontFace& face) const
{
    FT_Matrix faceMatrix{FT_Fixed(matrix[0]), FT_Fixed(matrix[1]), FT_Fixed(matrix[2]),
                         FT_Fixed(matrix[3])};
    if (face.GetScale() != 1.0f)
    {
        faceMatrix.xx = FT_Fixed(FixedOf(double(faceMatrix.xx), face.GetScale()));
        faceMatrix.yy = FT_Fixed(FixedOf(double(faceMatrix.yy), face.GetScale()));
    }
    FT_Vector faceDelta{FT_Pos(delta[0]), FT_Pos(delta[1])};
    // A size request makes FreeType run the face's size program again; faces are shared
    // by sized fonts of many sizes, but mostly asked at the size they already have.
    const FT_Size_Metrics& current = face.GetFace()->size->metrics;
    const std::uint32_t width = pixelWidth ? pixelWidth : pixelHeight;
    const std::uint32_t height = pixelHeight ? pixelHeight : pixelWidth;
    if (width == 0 || current.x_ppem != width || current.y_ppem != height)
        FT_Set_Pixel_Sizes(face.GetFace(), pixelWidth, pixelHeight);
    FT_Set_Transform(face.GetFace(), &faceMatrix, &faceDelta);
}

Glyph* SizedFont::GetGlyph(char32_t code, bool cache)
{
    if (cache)
        if (auto found = glyphCache.find(code); found != glyphCache.end())
            return found->second.get();
    if (FT_GlyphRec_* outline = LoadOutline(code))
        return Keep(code, outline, cache);

    // The stand-in is the glyph of code 0, looked up once: a font without code 0 (most
    // fonts map nothing there) gets an empty box instead of another substitution.
    if (cache)
        if (auto found = glyphCache.find(0); found != glyphCache.end())
            return found->second.get();
    FT_GlyphRec_* outline = LoadOutline(0);
    if (!outline)
        outline = MakeEmptyBox();
    return Keep(0, outline, cache);
}

FT_GlyphRec_* SizedFont::LoadOutline(char32_t code)
{
    const Mapping mapping = Map(code);
    if (!mapping.face)
        return nullptr;
    Prepare(*mapping.face);
    FT_Face face = mapping.face->GetFace();
    FT_Glyph outline = nullptr;
    if (FT_Load_Glyph(face, mapping.index, FT_LOAD_DEFAULT) == 0 &&
        FT_Get_Glyph(face->glyph, &outline) == 0)
        return outline;
    if (code == 0xFFFD)
        throw new Debug::Exception(u"Cannot load glyphs.");
    return nullptr;
}

FT_GlyphRec_* SizedFont::MakeEmptyBox() const
{
    // A hollow rectangle as wide as half an em and as high as 0.7 em, on whole pixels so
    // its edges stay sharp, drawn through the same matrix and offset as the glyphs of the
    // first face.
    const float emWidth = float(pixelWidth ? pixelWidth : pixelHeight);
    const float emHeight = float(pixelHeight ? pixelHeight : pixelWidth);
    const auto pixels = [](float value) { return FT_Pos(std::lround(value)) * 64; };
    const FT_Pos left = pixels(emWidth * 0.1f);
    const FT_Pos right = left + std::max<FT_Pos>(pixels(emWidth * 0.5f), 3 * 64);
    const FT_Pos top = std::max<FT_Pos>(pixels(emHeight * 0.7f), 3 * 64);
    const FT_Pos stroke = std::max<FT_Pos>(64, pixels(emHeight / 16.0f));

    FT_Glyph glyph = nullptr;
    if (FT_New_Glyph(chain->GetLibrary(), FT_GLYPH_FORMAT_OUTLINE, &glyph) != 0)
        throw new Debug::Exception(u"Cannot load glyphs.");
    FT_Outline& outline = reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    if (FT_Outline_New(chain->GetLibrary(), 8, 2, &outline) != 0)
    {
        FT_Done_Glyph(glyph);
        throw new Debug::Exception(u"Cannot load glyphs.");
    }
    const FT_Vector corners[8] = {
        {left, 0},
        {left, top},
        {right, top},
        {right, 0},
        {left + stroke, stroke},
        {right - stroke, stroke},
        {right - stroke, top - stroke},
        {left + stroke, top - stroke},
    };
    std::copy(std::begin(corners), std::end(corners), outline.points);
    std::fill(outline.tags, outline.tags + 8, char(FT_CURVE_TAG_ON));
    outline.contours[0] = 3;
    outline.contours[1] = 7;
    outline.flags |= FT_OUTLINE_EVEN_ODD_FILL; // keeps the owner flag that frees the arrays

    FT_Matrix boxMatrix{FT_Fixed(FixedOf(double(matrix[0]), chain->GetScale())),
                        FT_Fixed(matrix[1]), FT_Fixed(matrix[2]),
                        FT_Fixed(FixedOf(double(matrix[3]), chain->GetScale()))};
    FT_Outline_Transform(&outline, &boxMatrix);
    FT_Outline_Translate(&outline, FT_Pos(delta[0]), FT_Pos(delta[1]));
    FT_Vector advance{(right + left) * 1024, 0}; // 26.6 to 16.16
    FT_Vector_Transform(&advance, &boxMatrix);
    glyph->advance = advance;
    return glyph;
}

Glyph* SizedFont::Keep(char32_t code, FT_GlyphRec_* outline, bool cache)
{
    auto glyph = std::make_unique<Glyph>(*this, outline);
    if (!cache)
        return glyph.release();
    Glyph* kept = glyph.get();
    glyphCache.emplace(code, std::move(glyph));
    return kept;
}

Kerning SizedFont::GetKerning(char32_t left, char32_t right)
{
    Prepare(*chain);
    FT_Face face = chain->GetFace();
    FT_Vector kerning{0, 0};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                       FT_KERNING_UNFITTED, &kerning) != 0)
        return Kerning{};
    return Kerning{float(kerning.x) / 64.0f, float(kerning.y) / 64.0f};
}

} // namespace Korvane::Text
