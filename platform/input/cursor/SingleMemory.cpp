/*
 * Stores the latest cursor record under a lock; Peek copies it, and Take copies it and then zeroes
 * it.
 */
#include "platform/input/cursor/SingleMemory.h"

namespace Korvane::Input::Cursor
{

SingleMemory::SingleMemory() : input(AddInput(Builder::RecordType::Cursor)) {}

SingleMemory::~SingleMemory()
{
    Disconnect();
}

void SingleMemory::Process(Builder::Port&, const CursorRecord& record)
{
    Threads::Guard guard(lock);
    // Overwrites: only the last record delivered before the owner's read survives.
    value = record;
}

CursorRecord SingleMemory::Peek()
{
    Threads::Guard guard(lock);
    return value;
}

CursorRecord SingleMemory::Take()
{
    Threads::Guard guard(lock);
    CursorRecord taken = value;
    value = CursorRecord{};
    return taken;
}

} // namespace Korvane::Input::Cursor
