#pragma once
// An opened FreeType face, shared by everything that draws with it and counted: it is
// created with one reference (held by the font manager's entry that opened it), every
// face handed out by FontManager::FindFace carries one more, and the last Release
// closes the FreeType face. Faces hold their fallback face (the next face of the chain
// searched for characters this one lacks) by one reference of their own.
//
// Faces must be released before the font manager that opened them goes away: closing
// the FreeType library closes every face made with it.

#include <atomic>
#include <cstdint>

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace Korvane::Text
{

class FontFace
{
public:
    // Takes over `face`; takes one reference on `fallback` (may be null).
    FontFace(FT_LibraryRec_* library, FT_FaceRec_* face, float scale, FontFace* fallback);
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    void AddReference();
    void Release();
    std::int32_t GetReferenceCount() const { return references.load(); }

    FT_LibraryRec_* GetLibrary() const { return library; }
    FT_FaceRec_* GetFace() const { return face; }
    float GetScale() const { return scale; }
    FontFace* GetFallback() const { return fallback; }

    // The face's design metrics for a font size of `size` pixels.
    float GetAscender(float size) const;
    float GetDescender(float size) const;
    float GetLineHeight(float size) const;
    std::int32_t GetUnitsPerEm() const;

private:
    ~FontFace();

    FT_LibraryRec_* library;
    FT_FaceRec_* face;
    float scale;
    FontFace* fallback;
    std::atomic<std::int32_t> references{1};
};

} // namespace Korvane::Text
