// The compact settings notation from arbitrary text: the parser must never read past
// the text or leak, and what it builds must be a sound tree (parents match, the copy
// is the same node by node). The input bytes are read as UTF-16 code units.
#include "core/collections/KeyValues.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using Korvane::Collections::KeyValues;

namespace
{

void CheckTree(const KeyValues& node)
{
    for (const KeyValues* child = node.FirstChild(); child; child = child->NextSibling())
    {
        if (child->Parent() != &node)
            std::abort();
        CheckTree(*child);
    }
}

// Equal in order, node by node (Equals matches duplicate names to the first of them,
// so it is not the test for a copy).
bool SameInOrder(const KeyValues& a, const KeyValues& b)
{
    const char16_t* textA = a.WStringValue();
    const char16_t* textB = b.WStringValue();
    if (a.Name() != b.Name() || a.Type() != b.Type() || (textA == nullptr) != (textB == nullptr) ||
        (textA && std::u16string_view(textA) != std::u16string_view(textB)))
        return false;
    const KeyValues* childA = a.FirstChild();
    const KeyValues* childB = b.FirstChild();
    for (; childA && childB; childA = childA->NextSibling(), childB = childB->NextSibling())
        if (!SameInOrder(*childA, *childB))
            return false;
    return childA == childB;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));

    for (const bool top : {true, false})
    {
        std::unique_ptr<KeyValues> result(KeyValues::ParseText(text, top));
        if (!result)
            continue;
        CheckTree(*result);
        const std::unique_ptr<KeyValues> copy(result->Clone());
        if (!SameInOrder(*copy, *result))
            std::abort();
        result->Equals(*copy);
        // Reads convert the parsed texts in place.
        for (KeyValues* child = result->FirstChild(); child; child = child->NextSibling())
        {
            child->GetInt("", 0);
            child->GetString("", "");
        }
        result->Merge(*copy, true);
    }
    return 0;
}
