/*
 * Owns one FreeType face under an atomic reference count and holds a reference on its fallback for
 * as long as it lives. It also converts the face's design metrics from font units to pixels.
 */
#include "platform/text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Korvane::Text
{

FontFace::FontFace(FT_LibraryRec_* library, FT_FaceRec_* face, float scale, FontFace* fallback)
    : library(library), face(face), scale(scale), fallback(fallback)
{
    if (fallback)
        fallback->AddReference();
}

FontFace::~FontFace()
{
    FT_Done_Face(face);
    if (fallback)
        fallback->Release();
}

void FontFace::AddReference()
{
    references.fetch_add(1);
}

void FontFace::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (references.fetch_sub(1) == 1)
        delete this;
}

std::int32_t FontFace::GetUnitsPerEm() const
{
    return face->units_per_EM;
}

float FontFace::GetAscender(float size) const
{
    // Font units are scaled to pixels: an ascender of 1900 in a 2048-unit em at size 16 gives
    // 14.84375.
    return float(face->ascender) * size / float(face->units_per_EM);
}

float FontFace::GetDescender(float size) const
{
    return float(face->descender) * size / float(face->units_per_EM);
}

float FontFace::GetLineHeight(float size) const
{
    return float(face->height) * size / float(face->units_per_EM);
}

} // namespace Korvane::Text
