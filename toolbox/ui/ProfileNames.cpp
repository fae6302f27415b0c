/*
 * Checks a new profile's name against fixed rules and against the existing names, comparing
 * case-insensitively over ASCII letters only.
 */
#include "toolbox/ui/ProfileNames.h"

namespace Toolbox::UI
{

std::u16string LowerAscii(std::u16string_view text)
{
    std::u16string lowered(text);
    for (char16_t& unit : lowered)
        if (unit >= u'A' && unit <= u'Z')
            unit = char16_t(unit - u'A' + u'a');
    return lowered;
}

namespace
{

// Characters, a surrogate pair counting as one.
std::size_t CharacterCount(std::u16string_view text)
{
    std::size_t count = 0;
    // Low surrogates are not counted, so a pair counts once: three units holding a letter and a
    // pair give 2.
    for (char16_t unit : text)
        if (unit < 0xDC00 || unit > 0xDFFF)
            ++count;
    return count;
}

} // namespace

NameCheck CheckProfileName(std::u16string_view name, const std::vector<std::u16string>& existing)
{
    // An empty name, "." or "..", a name over the length limit, or one containing a listed
    // character is Forbidden before duplicates are checked.
    if (name.empty() || name == u"." || name == u".." || CharacterCount(name) > MaxProfileNameLength ||
        name.find_first_of(u"<>:\"/\\|?*") != std::u16string_view::npos)
        return NameCheck::Forbidden;
    std::u16string lowered = LowerAscii(name);
    if (lowered == u"[default]")
        return NameCheck::Forbidden;
    for (const std::u16string& other : existing)
        if (LowerAscii(other) == lowered)
            return NameCheck::InUse;
    return NameCheck::Acceptable;
}

} // namespace Toolbox::UI
