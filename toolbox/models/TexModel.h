#pragma once
// The material assignment of a mesh: alternatives indexed from 0, each a list of
// (start face, material name) entries sorted by start face. An entry's material covers
// the faces from its start face up to the next entry's start face (the last entry up to
// the end of the index data). Model resources draw one alternative at a time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Toolbox::Models
{

class TexModel
{
public:
    struct Entry
    {
        std::uint32_t startFace = 0;
        std::u16string material;
    };
    using Alternative = std::vector<Entry>;

    // Creates empty alternatives up to `index` when they do not exist yet.
    Alternative& EnsureAlternative(std::uint32_t index);
    // Adds an entry by start face; an entry for the same start face is replaced.
    void SetMaterial(std::uint32_t alternative, std::uint32_t startFace,
                     std::u16string_view material);

    const std::vector<Alternative>& GetAlternatives() const { return alternatives; }
    void ClearAlternatives() { alternatives.clear(); }

private:
    std::vector<Alternative> alternatives;
};

} // namespace Toolbox::Models
