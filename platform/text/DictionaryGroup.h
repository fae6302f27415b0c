#pragma once
// One loaded group of a language's dictionary ("Menus", "Game"): the entries of its
// dictionary files in file order. Where a key comes twice, the first entry counts.
//
// A dictionary file nests its entries in "Folder" elements, whose names prefix the keys
// with "name/":
//
//     <Dictionary>
//         <Folder name="Users">
//             <Text name="NewUserWelcome" value="Welcome!"/>   <!-- "Users/NewUserWelcome" -->
//         </Folder>
//     </Dictionary>
//
// Any element other than "Folder" is an entry, whatever its name; an entry without
// "value" has no text (a null text, not an empty one).

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Korvane::IO
{
class XmlNode;
}

namespace Korvane::Text
{

class DictionaryGroup
{
public:
    using Value = std::optional<std::u16string>;

    explicit DictionaryGroup(std::u16string name) : name(std::move(name)) {}

    const std::u16string& GetName() const { return name; }
    std::size_t GetEntryCount() const { return entries.size(); }

    // Appends the entries below the root element of a dictionary file.
    void ReadEntries(const IO::XmlNode& root);
    void Add(std::u16string key, Value value);
    // The first entry's value for exactly this key; null when the group has none.
    const Value* Find(std::u16string_view key) const;

private:
    std::u16string name;
    // A deque keeps its elements in place as it grows, so the index can view their keys.
    std::deque<std::pair<std::u16string, Value>> entries;
    std::unordered_map<std::u16string_view, const Value*> firstEntries;
};

} // namespace Korvane::Text
