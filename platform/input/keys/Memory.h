#pragma once
// A key node that remembers, per key code, what happened to the key since its owner's
// last Snapshot(): a table of KeyRecords whose transition field holds a KeyState.
// Records arrive on the thread that produces them; the owner reads once per frame.
//
// The table advances at each snapshot: Pressed, Repressed and ChangedDown become Held,
// Clicked, Released and ChangedUp leave the table. Auto-repeated downs change nothing.

#include "core/threading/CriticalSection.h"
#include "platform/input/keys/Node.h"

#include <vector>

namespace Korvane::Input::Keys
{

class Memory final : public Node
{
public:
    Memory();
    ~Memory() override;

    void Process(Builder::Port& input, const KeyRecord& record) override;

    // The table as it stands, in the order the keys first arrived; then advances it.
    std::vector<KeyRecord> Snapshot();

    Builder::Port& Input() { return input; }

private:
    Builder::Port& input;
    Threads::CriticalSection lock;
    std::vector<KeyRecord> table;
};

} // namespace Korvane::Input::Keys
