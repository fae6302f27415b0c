/*
 * Owns one FreeType glyph. Its advances are turned from 16.16 into pixels on construction. Render
 * converts the outline in place into a bitmap, once, and caches its fields. GetBox gives the
 * control box in pixels with y pointing down.
 */
#include "platform/text/Glyph.h"

#include "core/debug/Exception.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

namespace Korvane::Text
{

// 65536 units make one pixel, so an advance.x of 786432 gives 12.0.
Glyph::Glyph(SizedFont& font, FT_GlyphRec_* glyph)
    : font(&font), glyph(glyph), advanceX(float(glyph->advance.x) / 65536.0f),
      advanceY(float(glyph->advance.y) / 65536.0f)
{
}

Glyph::~Glyph()
{
    FT_Done_Glyph(glyph);
}

const GlyphBitmap& Glyph::Render()
{
    if (bitmap)
        return *bitmap;
    FT_Glyph converted = glyph;
    if (FT_Glyph_To_Bitmap(&converted, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0)
        throw new Debug::Exception(u"Cannot render glyph.");
    // With the destroy flag set, FreeType frees the outline on success, so only the converted
    // glyph may be kept and later freed.
    glyph = converted;
    const FT_BitmapGlyph rendered = reinterpret_cast<FT_BitmapGlyph>(glyph);
    GlyphBitmap result;
    result.buffer = rendered->bitmap.buffer;
    result.left = rendered->left;
    result.top = rendered->top;
    result.width = rendered->bitmap.width;
    result.rows = rendered->bitmap.rows;
    result.pitch = rendered->bitmap.pitch;
    bitmap = result;
    return *bitmap;
}

GlyphBox Glyph::GetBox() const
{
    FT_BBox box;
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_UNSCALED, &box);
    return GlyphBox{float(box.xMin) / 64.0f, -float(box.yMax) / 64.0f, float(box.xMax) / 64.0f,
                    -float(box.yMin) / 64.0f};
}

} // namespace Korvane::Text
