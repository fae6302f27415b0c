/*
 * Gathers key strokes for the desktop between two GUI frames. Process runs on the input thread and
 * appends strokes to a locked list. Take runs on the update thread and swaps that list out. The
 * Shift and Control flags are tracked only from the key port and are stamped onto each stroke as
 * it arrives, whichever port it comes from.
 */
#include "gui/surfaces/KeyboardMemory.h"

#include "platform/os/VirtualKeys.h"

namespace Skein::Surfaces
{

namespace Keys = Korvane::OS;

// Both ports are added as key inputs. Process tells them apart only by comparing the port's
// address with `characters`.
KeyboardMemory::KeyboardMemory()
    : characters(AddInput(Korvane::Input::Builder::RecordType::Key)),
      keys(AddInput(Korvane::Input::Builder::RecordType::Key))
{
}

KeyboardMemory::~KeyboardMemory()
{
    // Disconnect runs in the destructor body, while the lock and the stroke list still exist.
    Disconnect();
}

bool KeyboardMemory::IsEditingKey(std::uint16_t virtualKey)
{
    return virtualKey == Keys::VK_LEFT || virtualKey == Keys::VK_RIGHT ||
           virtualKey == Keys::VK_HOME || virtualKey == Keys::VK_END || virtualKey == Keys::VK_UP ||
           virtualKey == Keys::VK_DOWN;
}

void KeyboardMemory::Process(Korvane::Input::Builder::Port& input,
                             const Korvane::Input::KeyRecord& record)
{
    bool down = record.transition == Korvane::Input::KeyState::Pressed;
    Korvane::Threads::Guard guard(lock);
    // On the character port only presses become strokes, carrying the modifier flags as they stand
    // at that moment.
    if (&input == &characters)
    {
        if (down)
            strokes.push_back({record.code, false, shiftDown, controlDown});
        return;
    }
    // Modifier records update their flag on press and on release, and never become strokes.
    switch (record.code)
    {
    case Keys::VK_SHIFT:
    case 0xA0: // left and right Shift
    case 0xA1:
        shiftDown = down;
        return;
    case Keys::VK_CONTROL:
    case 0xA2: // left and right Control
    case 0xA3:
        controlDown = down;
        return;
    default:
        break;
    }
    // Releases of all other keys are dropped. A press is kept only for an editing key, or for a
    // letter from A to Z while Control is down.
    if (!down)
        return;
    bool controlLetter = controlDown && record.code >= 'A' && record.code <= 'Z';
    if (IsEditingKey(record.code) || controlLetter)
        strokes.push_back({record.code, true, shiftDown, controlDown});
}

std::vector<KeyStroke> KeyboardMemory::Take()
{
    Korvane::Threads::Guard guard(lock);
    std::vector<KeyStroke> taken;
    // Swapping under the lock hands back everything gathered so far and leaves an empty list.
    // Strokes that arrive later go into the new list.
    taken.swap(strokes);
    return taken;
}

} // namespace Skein::Surfaces
