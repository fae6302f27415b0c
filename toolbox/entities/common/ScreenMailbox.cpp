/*
 * Reads and writes the key-value tree of one shared block for a screen-text or subtitles entity
 * and its menu. Each method first checks that this side still holds a handle, then takes the
 * block's lock before touching the tree, so a post and a take never interleave. Posts set
 * "Updated" to 1 and overwrite or append keys. Takes return nothing until "Updated" is above 0,
 * then reset it and delete the nodes they consumed, so each request is handed over once.
 */
#include "toolbox/entities/common/ScreenMailbox.h"

#include "core/collections/KeyValues.h"

namespace Toolbox::Entities::Common
{

using Korvane::Collections::KeyValues;
using Korvane::Threads::Guard;

namespace
{

std::u16string TextOf(const KeyValues& node, const char* key)
{
    // A missing key gives null here, which becomes an empty string rather than an absent value.
    const char16_t* text = node.WStringOf(key, nullptr);
    return text ? std::u16string(text) : std::u16string();
}

// Deletes the child `name` of the tree if there is one.
void Remove(KeyValues& tree, const char* name)
{
    delete tree.Find(name);
}

} // namespace

// Create gives the first handle; the menu's copy of this mailbox is a second handle on the same
// block, which GetHandleCount counts.
ScreenMailbox::ScreenMailbox() : block(Base::SharedKeyValues::Create()) {}

void ScreenMailbox::WriteInit(const InitValues& values)
{
    // A released side writes nothing, while the other side can still read whatever was posted
    // before.
    if (!block)
        return;
    Guard guard(block->GetLock());
    KeyValues& tree = block->GetTree();
    // Any settings not yet taken are overwritten. The three texts share the "Init" node so that
    // TakeInit can take and delete them together.
    tree.SetWString("Init/ID", values.id);
    tree.SetWString("Init/Style", values.style);
    tree.SetWString("Init/CPS", values.styleSheet);
}

std::optional<ScreenMailbox::InitValues> ScreenMailbox::TakeInit()
{
    if (!block)
        return std::nullopt;
    Guard guard(block->GetLock());
    KeyValues* init = block->GetTree().Find("Init");
    if (!init)
        return std::nullopt;
    InitValues values{TextOf(*init, "ID"), TextOf(*init, "Style"), TextOf(*init, "CPS")};
    // Deleting the node unlinks it from the tree, so a second call finds no "Init" and returns
    // nullopt.
    delete init;
    return values;
}

std::int32_t ScreenMailbox::GetHandleCount()
{
    // Gives 0 once this side is released.
    return block ? block->GetHandleCount() : 0;
}

void ScreenTextMailbox::PostArea(const Area& area)
{
    if (!block)
        return;
    Guard guard(block->GetLock());
    KeyValues& tree = block->GetTree();
    // A fill area writes only index 0 (left = -1). Indices 1 to 3 keep older values, which readers
    // skip while left is -1.
    tree.SetIntAt("Area", 0, area.left);
    if (!area.Fills())
    {
        tree.SetIntAt("Area", 1, area.top);
        tree.SetIntAt("Area", 2, area.width);
        tree.SetIntAt("Area", 3, area.height);
    }
    // "Updated" is set last, under the same lock, so a take never sees the flag without the area.
    tree.SetInt("Updated", 1);
}

void ScreenTextMailbox::PostNew(const KeyValues& values)
{
    Post("New", values);
}

void ScreenTextMailbox::PostDelete(const KeyValues& values)
{
    Post("Delete", values);
}

void ScreenTextMailbox::Post(const char* list, const KeyValues& values)
{
    if (!block)
        return;
    Guard guard(block->GetLock());
    KeyValues& tree = block->GetTree();
    tree.SetInt("Updated", 1);
    // With true, Lookup creates the list node when it is absent. The clone lets the caller change
    // or free `values` after posting.
    tree.Lookup(list, true)->AppendChild(values.Clone());
}

ScreenTextMailbox::Requests ScreenTextMailbox::TakeRequests()
{
    Requests requests;
    if (!block)
        return requests;
    Guard guard(block->GetLock());
    KeyValues& tree = block->GetTree();
    // Nothing was posted since the last take, so the tree is left as it is and `updated` stays
    // false.
    if (tree.IntOf("Updated", 0) <= 0)
        return requests;
    requests.updated = true;
    tree.SetInt("Updated", 0);
    // "Area" is read but never deleted, so every later take reports the last posted area again.
    // Place ignores an area that matches the root.
    if (const KeyValues* area = tree.Find("Area"))
    {
        Area read;
        read.left = area->IntAt(0);
        if (!read.Fills())
        {
            read.top = area->IntAt(1);
            read.width = area->IntAt(2);
            read.height = area->IntAt(3);
        }
        requests.area = read;
    }
    for (auto [name, list] : {std::pair{"New", &requests.added}, std::pair{"Delete", &requests.removed}})
    {
        KeyValues* node = tree.Find(name);
        if (!node)
            continue;
        // FirstChild is read again after each delete, because deleting a child unlinks it. The
        // loop ends when the list is empty.
        while (KeyValues* child = node->FirstChild())
        {
            // Deleting a node unlinks it; its copy leaves the mailbox with the request.
            list->emplace_back(child->Clone());
            delete child;
        }
        // Deleting the list node means the next take starts with no entries under "New" or
        // "Delete".
        delete node;
    }
    return requests;
}

void SubtitlesMailbox::PostHide(bool hide)
{
    if (!block)
        return;
    Guard guard(block->GetLock());
    KeyValues& tree = block->GetTree();
    tree.SetInt("Updated", 1);
    // Only the last hide or show posted before a take survives.
    tree.SetInt("Hide", hide ? 1 : 0);
}

void SubtitlesMailbox::PostAdd(std::int32_t id, std::u16string_view text)
{
    if (!block)
        return;
    Guard guard(block->GetLock());
    KeyValues& tree = block->GetTree();
    // Each add is its own "Data" child, so several adds in one frame all arrive, in posting order.
    auto* data = new KeyValues("Data");
    data->SetInt("ID", id);
    data->SetWString("Text", text);
    tree.Lookup("Add", true)->AppendChild(data);
    tree.SetInt("Updated", 1);
}

void SubtitlesMailbox::PostRemove(std::int32_t id)
{
    if (!block)
        return;
    Guard guard(block->GetLock());
    KeyValues& tree = block->GetTree();
    auto* data = new KeyValues("Data");
    data->SetInt("ID", id);
    tree.Lookup("Remove", true)->AppendChild(data);
    tree.SetInt("Updated", 1);
}

SubtitlesMailbox::Requests SubtitlesMailbox::TakeRequests()
{
    Requests requests;
    if (!block)
        return requests;
    Guard guard(block->GetLock());
    KeyValues& tree = block->GetTree();
    if (tree.IntOf("Updated", 0) <= 0)
        return requests;
    requests.updated = true;
    tree.SetInt("Updated", 0);
    if (const KeyValues* hide = tree.Find("Hide"))
    {
        // Only the value 1 means hide, and any other value means show. Deleting the node makes the
        // next take report no change.
        requests.hide = hide->IntValue() == 1;
        delete hide;
    }
    if (KeyValues* add = tree.Find("Add"))
    {
        for (const KeyValues* data = add->FirstChild(); data; data = data->NextSibling())
            requests.added.push_back({data->IntOf("ID", -1), TextOf(*data, "Text")});
        delete add;
    }
    if (KeyValues* remove = tree.Find("Remove"))
    {
        for (const KeyValues* data = remove->FirstChild(); data; data = data->NextSibling())
            requests.removed.push_back(data->IntOf("ID", -1));
        delete remove;
    }
    return requests;
}

} // namespace Toolbox::Entities::Common
