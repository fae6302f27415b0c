#pragma once
// What the desktop gathers from the keyboard between two GUI frames, in the order it was
// typed: characters from a keyboard's character node, and the editing keys (arrows,
// Home, End) from its key node, each with the Shift and Control states of the moment it
// went down. Both nodes are fed on the thread that pumps the window's messages, one key
// after the other, so a key typed between two characters keeps its place between them.
//
// Only key presses of the editing keys and of letters with Control held are kept (the
// rest of the key node's records only follow the modifiers); characters are kept as
// they come.

#include "core/threading/CriticalSection.h"
#include "platform/input/keys/Node.h"

#include <cstdint>
#include <vector>

namespace Skein::Surfaces
{

struct KeyStroke
{
    // A UTF-16 unit (`key` false) or a virtual-key code (`key` true).
    std::uint16_t code = 0;
    bool key = false;
    bool shift = false;
    bool control = false;
};

class KeyboardMemory final : public Korvane::Input::Keys::Node
{
public:
    KeyboardMemory();
    ~KeyboardMemory() override;

    void Process(Korvane::Input::Builder::Port& input,
                 const Korvane::Input::KeyRecord& record) override;

    Korvane::Input::Builder::Port& Characters() { return characters; }
    Korvane::Input::Builder::Port& Keys() { return keys; }

    // The strokes gathered so far; the list is emptied.
    std::vector<KeyStroke> Take();

    // True for the keys a text field moves its caret with.
    static bool IsEditingKey(std::uint16_t virtualKey);

private:
    Korvane::Input::Builder::Port& characters;
    Korvane::Input::Builder::Port& keys;
    Korvane::Threads::CriticalSection lock;
    std::vector<KeyStroke> strokes;
    bool shiftDown = false;
    bool controlDown = false;
};

} // namespace Skein::Surfaces
