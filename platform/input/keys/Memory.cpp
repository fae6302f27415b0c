/*
 * Tracks per-key transitions between snapshots. Process finds the key's entry by code and folds
 * each new down or up into it through NextState; Snapshot copies the table and then ages it. One
 * critical section serialises the producing thread and the reader.
 */
#include "platform/input/keys/Memory.h"

#include <algorithm>

namespace Korvane::Input::Keys
{

namespace
{
// The state a key moves to when a down (KeyState::Pressed) or an up (KeyState::Released)
// arrives while it is in `state`.
std::uint8_t NextState(std::uint8_t state, std::uint8_t transition)
{
    bool down = transition == KeyState::Pressed;
    // Any transition other than Pressed counts as an up. Held absorbs repeats, a press released
    // before the snapshot becomes Clicked, and Clicked, Repressed and the Changed states flip
    // between ChangedDown and ChangedUp.
    switch (state)
    {
    case KeyState::Held:
        return down ? KeyState::Held : KeyState::Released;
    case KeyState::Pressed:
        return down ? KeyState::Pressed : KeyState::Clicked;
    case KeyState::Released:
        return down ? KeyState::Repressed : KeyState::Released;
    default:
        return down ? KeyState::ChangedDown : KeyState::ChangedUp;
    }
}
} // namespace

Memory::Memory() : input(AddInput(Builder::RecordType::Key)) {}

Memory::~Memory()
{
    Disconnect();
}

void Memory::Process(Builder::Port&, const KeyRecord& record)
{
    Threads::Guard guard(lock);
    auto entry = std::find_if(table.begin(), table.end(),
                              [&](const KeyRecord& known) { return known.code == record.code; });
    if (entry == table.end())
        table.push_back(record);
    else
        entry->transition = NextState(entry->transition, record.transition);
}

std::vector<KeyRecord> Memory::Snapshot()
{
    Threads::Guard guard(lock);
    // Copied before aging, so the caller sees this frame's states.
    std::vector<KeyRecord> snapshot = table;
    std::erase_if(table,
                  [](const KeyRecord& entry)
                  {
                      return entry.transition == KeyState::Clicked ||
                             entry.transition == KeyState::Released ||
                             entry.transition == KeyState::ChangedUp;
                  });
    for (KeyRecord& entry : table)
        entry.transition = KeyState::Held;
    return snapshot;
}

} // namespace Korvane::Input::Keys
