/*
 * Builds a LanguageInfo from a language file's root element. The attributes of the first Language
 * child fill the descriptive fields. Each Dictionary child that has a name becomes one group
 * entry, listing the paths of its File children in document order.
 */
#include "platform/text/LanguageInfo.h"

#include "io/XmlNode.h"
#include "platform/text/XmlElements.h"

namespace Korvane::Text
{

namespace
{

std::optional<std::u16string> AttributeOf(const IO::XmlNode& node, std::u16string_view name)
{
    // A missing attribute becomes nullopt, so an absent attribute can be told apart from an empty
    // one.
    if (const std::u16string* value = node.GetAttribute(name))
        return *value;
    return std::nullopt;
}

} // namespace

std::unique_ptr<LanguageInfo> LanguageInfo::Read(const IO::XmlNode& root)
{
    auto language = std::make_unique<LanguageInfo>();
    if (const IO::XmlNode* description = FirstChildNamed(root, u"Language"))
    {
        language->name = AttributeOf(*description, u"name");
        language->localName = AttributeOf(*description, u"localName");
        language->fallback = AttributeOf(*description, u"fallback");
        language->icon = AttributeOf(*description, u"icon");
        language->meta = AttributeOf(*description, u"meta");
        // Only the exact text yes sets the flag; an absent attribute compares as nullopt and gives
        // false.
        language->original = AttributeOf(*description, u"original") == u"yes";
    }
    for (const IO::XmlNode* dictionary = FirstChildNamed(root, u"Dictionary"); dictionary;
         dictionary = NextSiblingNamed(*dictionary, u"Dictionary"))
    {
        const std::u16string* group = dictionary->GetAttribute(u"name");
        if (!group)
            continue;
        Dictionary entry{*group, {}};
        for (const IO::XmlNode* file = FirstChildNamed(*dictionary, u"File"); file;
             file = NextSiblingNamed(*file, u"File"))
            if (const std::u16string* path = file->GetAttribute(u"path"))
                entry.files.push_back(*path);
        language->dictionaries.push_back(std::move(entry));
    }
    return language;
}

} // namespace Korvane::Text
