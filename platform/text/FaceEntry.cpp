/*
 * Reads Face elements into FaceEntry chains and opens them on demand. Read recurses into the first
 * child element to build the fallback chain. Open opens that chain from its far end, so each
 * FontFace can take a reference on its fallback. Duplicates compares entries by path and by style
 * words, using EveryWordFound.
 */
#include "platform/text/FaceEntry.h"

#include "core/debug/Exception.h"
#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"
#include "platform/text/FontFace.h"
#include "platform/text/XmlElements.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Korvane::Text
{

namespace
{

bool ContainsWholeWord(std::u16string_view text, std::u16string_view word)
{
    // Every occurrence is tried. Searching for "bold" in "semibold bold" fails at 4 (preceded by
    // 'i') and succeeds at 9.
    for (std::size_t at = text.find(word); at != text.npos; at = text.find(word, at + 1))
    {
        const std::size_t end = at + word.size();
        if ((at == 0 || text[at - 1] == u' ') && (end == text.size() || text[end] == u' '))
            return true;
    }
    return false;
}

} // namespace

bool EveryWordFound(std::u16string_view words, std::u16string_view style)
{
    std::size_t start = 0;
    while (true)
    {
        const std::size_t space = words.find(u' ', start);
        // The last word runs to the end: npos as the length takes the rest of the view.
        const std::size_t length = space == words.npos ? words.npos : space - start;
        if (!ContainsWholeWord(style, words.substr(start, length)))
            return false;
        if (space == words.npos)
            return true;
        start = space + 1;
    }
}

FaceEntry::FaceEntry(std::u16string family, std::u16string style,
                     std::optional<std::u16string> path, float scale,
                     std::unique_ptr<FaceEntry> fallback)
    : family(std::move(family)), style(std::move(style)), path(std::move(path)), scale(scale),
      fallback(std::move(fallback))
{
}

FaceEntry::~FaceEntry()
{
    if (face)
        face->Release();
}

std::unique_ptr<FaceEntry> FaceEntry::Read(const IO::XmlNode& element, std::u16string_view family,
                                           std::u16string_view folder)
{
    std::u16string style;
    if (const std::u16string* name = element.GetAttribute(u"name"); name && *name != u"normal")
        style = *name;
    std::optional<std::u16string> path;
    if (const std::u16string* file = element.GetAttribute(u"file"))
        path = std::u16string(folder) + u"/" + *file;
    float scale = 1.0f;
    if (const std::u16string* text = element.GetAttribute(u"scale"))
        scale = Strings::ParseFloat(*text);

    std::unique_ptr<FaceEntry> fallback;
    if (const IO::XmlNode* child = FirstElement(element.GetFirstChild()))
    {
        // The fallback's own fallback is read the same way, so a chain can be any depth. Dropping
        // a fallback that has no file also drops the rest of its chain.
        fallback = Read(*child, family, folder);
        // A fallback without a font file could never be opened: the face has none.
        if (!fallback->path)
            fallback.reset();
    }
    return std::make_unique<FaceEntry>(std::u16string(family), std::move(style), std::move(path),
                                       scale, std::move(fallback));
}

FontFace& FaceEntry::Open(FT_LibraryRec_* library)
{
    if (face)
        return *face;
    // The fallback is opened before this face so the new FontFace can take its reference on it. If
    // the fallback fails to open, the exception leaves before this face is tried.
    FontFace* fallbackFace = fallback ? &fallback->Open(library) : nullptr;
    FT_Face opened = nullptr;
    const std::u16string& fontPath = path ? *path : u"";
    if (FT_New_Face(library, Strings::ToUtf8(fontPath).c_str(), 0, &opened) != 0)
        throw new Debug::Exception(u"Cannot open font from path: «" + fontPath + u"»");
    // The FontFace starts with one reference, which this entry holds and ~FaceEntry releases.
    // Later calls return it without reopening.
    face = new FontFace(library, opened, scale, fallbackFace);
    return *face;
}

bool FaceEntry::Duplicates(const FaceEntry& other) const
{
    if (path != other.path)
        return false;
    // The check runs both ways. "bold" and "bold italic" differ, since "italic" is not in "bold",
    // while two empty styles match.
    return EveryWordFound(style, other.style) && EveryWordFound(other.style, style);
}

} // namespace Korvane::Text
