/*
 * Accumulates typed characters under a lock: Process appends Pressed records, and readers peek at,
 * take or clear the buffer.
 */
#include "platform/input/keys/PressedList.h"

namespace Korvane::Input::Keys
{

PressedList::PressedList() : input(AddInput(Builder::RecordType::Key)) {}

PressedList::~PressedList()
{
    Disconnect();
}

void PressedList::Process(Builder::Port&, const KeyRecord& record)
{
    if (record.transition != KeyState::Pressed)
        return;
    Threads::Guard guard(lock);
    text.push_back(char16_t(record.code));
}

std::u16string PressedList::PeekText()
{
    Threads::Guard guard(lock);
    return text;
}

std::u16string PressedList::TakeText()
{
    Threads::Guard guard(lock);
    std::u16string taken;
    // The swap hands over the contents without copying and leaves the buffer empty.
    taken.swap(text);
    return taken;
}

void PressedList::ClearText()
{
    Threads::Guard guard(lock);
    text.clear();
}

} // namespace Korvane::Input::Keys
