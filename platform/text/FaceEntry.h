#pragma once
// One face a font description file offers: its family and style words, the font file
// and the scale it is drawn at, and the fallback face searched for characters it lacks.
// The FreeType face is opened on first use and kept, with the entry's own reference,
// until the entry goes.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct FT_LibraryRec_;

namespace Korvane::IO
{
class XmlNode;
}

namespace Korvane::Text
{

class FontFace;

class FaceEntry
{
public:
    FaceEntry(std::u16string family, std::u16string style, std::optional<std::u16string> path,
              float scale, std::unique_ptr<FaceEntry> fallback);
    ~FaceEntry();
    FaceEntry(const FaceEntry&) = delete;
    FaceEntry& operator=(const FaceEntry&) = delete;

    // Reads a "Face" element of a family found in `folder`: "name" is the style ("normal"
    // and none both mean no style), "file" the font file, "scale" the scale (1 without);
    // the first child element, read the same way, is the fallback.
    static std::unique_ptr<FaceEntry> Read(const IO::XmlNode& face, std::u16string_view family,
                                           std::u16string_view folder);

    const std::u16string& GetFamily() const { return family; }
    const std::u16string& GetStyle() const { return style; }
    const std::optional<std::u16string>& GetPath() const { return path; }
    float GetScale() const { return scale; }
    const FaceEntry* GetFallback() const { return fallback.get(); }
    FontFace* GetOpenedFace() const { return face; }

    // The face, opened (fallbacks first) when it is not yet. Raises "Cannot open font
    // from path: «path»" when FreeType cannot open the file.
    FontFace& Open(FT_LibraryRec_* library);

    // Same path, and every style word of each is a whole word of the other.
    bool Duplicates(const FaceEntry& other) const;

private:
    std::u16string family;
    std::u16string style;
    std::optional<std::u16string> path;
    float scale;
    std::unique_ptr<FaceEntry> fallback;
    FontFace* face = nullptr;
};

// Whether every word of `words` (split at single spaces, so "a  b" holds an empty word)
// stands in `style` as a whole word, between its start, its end or spaces.
bool EveryWordFound(std::u16string_view words, std::u16string_view style);

} // namespace Korvane::Text
