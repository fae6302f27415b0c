/*
 * Keeps each alternative's entries sorted by start face: a binary search finds the place, a
 * matching start face has its material replaced, and otherwise a new entry is inserted there.
 */
#include "toolbox/models/TexModel.h"

#include <algorithm>

namespace Toolbox::Models
{

TexModel::Alternative& TexModel::EnsureAlternative(std::uint32_t index)
{
    // Asking for alternative 3 with none yet creates four empty ones, 0 to 3.
    if (alternatives.size() <= index)
        alternatives.resize(std::size_t(index) + 1);
    return alternatives[index];
}

void TexModel::SetMaterial(std::uint32_t alternative, std::uint32_t startFace,
                           std::u16string_view material)
{
    Alternative& entries = EnsureAlternative(alternative);
    auto place = std::lower_bound(entries.begin(), entries.end(), startFace,
                                  [](const Entry& entry, std::uint32_t face)
                                  { return entry.startFace < face; });
    // Setting face 10 on entries at 0, 10 and 20 overwrites the middle entry; face 15 is inserted
    // between 10 and 20.
    if (place != entries.end() && place->startFace == startFace)
        place->material = material;
    else
        entries.insert(place, Entry{startFace, std::u16string(material)});
}

} // namespace Toolbox::Models
