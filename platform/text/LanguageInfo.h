#pragma once
// What one language file says about its language: the identifier it is selected by,
// its name in itself, a fallback, a flag icon, a description, whether it is the
// language the texts were written in, and the dictionary files of each group:
//
//     <Languages>
//         <Language name="English" localName="English" icon="english.png"
//                   meta="The original texts" original="yes"/>
//         <Dictionary name="Menus">
//             <File path="english/Menus.xml"/>
//         </Dictionary>
//     </Languages>
//
// File paths are relative to the language folder.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Korvane::IO
{
class XmlNode;
}

namespace Korvane::Text
{

struct LanguageInfo
{
    struct Dictionary
    {
        std::u16string group;
        std::vector<std::u16string> files;
    };

    // From the root element of a language file.
    static std::unique_ptr<LanguageInfo> Read(const IO::XmlNode& root);

    std::optional<std::u16string> name;
    std::optional<std::u16string> localName;
    std::optional<std::u16string> fallback;
    std::optional<std::u16string> icon;
    std::optional<std::u16string> meta;
    bool original = false;
    std::vector<Dictionary> dictionaries;
};

} // namespace Korvane::Text
