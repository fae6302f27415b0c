/*
 * Builds one dictionary group from dictionary XML. ReadEntries flattens nested Folder elements
 * into slash-joined keys and passes each entry to Add, which appends it to the deque and indexes
 * only the first entry of each key for Find.
 */
#include "platform/text/DictionaryGroup.h"

#include "io/XmlNode.h"
#include "platform/text/XmlElements.h"

#include <vector>

namespace Korvane::Text
{

void DictionaryGroup::ReadEntries(const IO::XmlNode& root)
{
    // Walks the tree in document order without recursion; each open "Folder" leaves the
    // sibling to go on with and the prefix length to go back to.
    struct Resume
    {
        const IO::XmlNode* next;
        std::size_t prefixLength;
    };
    std::vector<Resume> folders;
    std::u16string prefix;
    const IO::XmlNode* node = root.GetFirstChild();
    while (node || !folders.empty())
    {
        if (!node)
        {
            // At the end of a folder's children, work goes on with the folder's next sibling and
            // the prefix is cut back, for example from "Users/" to "".
            node = folders.back().next;
            prefix.resize(folders.back().prefixLength);
            folders.pop_back();
            continue;
        }
        if (!IsElement(*node))
        {
            node = node->GetNext();
            continue;
        }
        const std::u16string* entryName = node->GetAttribute(u"name");
        const std::u16string_view name = entryName ? std::u16string_view(*entryName) : u"";
        if (node->GetName() == u"Folder")
        {
            folders.push_back(Resume{node->GetNext(), prefix.size()});
            // A Folder with no name still adds "/", so its entries get keys such as "/Key".
            prefix.append(name).push_back(u'/');
            node = node->GetFirstChild();
            continue;
        }
        const std::u16string* value = node->GetAttribute(u"value");
        Add(prefix + std::u16string(name), value ? Value(*value) : std::nullopt);
        node = node->GetNext();
    }
}

void DictionaryGroup::Add(std::u16string key, Value value)
{
    auto& entry = entries.emplace_back(std::move(key), std::move(value));
    // emplace leaves an existing key alone, so the first entry for a key keeps the index. The view
    // points into the string held in the deque.
    firstEntries.emplace(entry.first, &entry.second);
}

const DictionaryGroup::Value* DictionaryGroup::Find(std::u16string_view key) const
{
    const auto found = firstEntries.find(key);
    return found == firstEntries.end() ? nullptr : found->second;
}

} // namespace Korvane::Text
