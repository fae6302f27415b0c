#pragma once
// The player's input for one frame, filled by the world from its input nodes before
// the frame's updates: the cursor movement since the previous frame, the pair held by
// the world's single-value node, and the key records of its two key nodes (virtual-key
// code and transition, as the input manager records them).

#include "platform/input/KeyRecord.h"

#include <cstdint>
#include <vector>

namespace Toolbox::Entities::Interfaces
{

struct IntegerPair
{
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class ControlInput
{
public:
    using KeyList = std::vector<Korvane::Input::KeyRecord>;

    virtual ~ControlInput() = default;

    virtual IntegerPair* GetCursorMovement() { return &cursorMovement; }
    virtual IntegerPair* GetSingleValue() { return &singleValue; }
    // The pause key is looked for in the first list.
    virtual KeyList* GetFirstKeys() { return &firstKeys; }
    virtual KeyList* GetSecondKeys() { return &secondKeys; }

    IntegerPair cursorMovement;
    IntegerPair singleValue;
    KeyList firstKeys;
    KeyList secondKeys;
};

} // namespace Toolbox::Entities::Interfaces
