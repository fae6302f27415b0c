/*
 * Sums incoming cursor records into one total under a lock, so deliveries on emitting threads and
 * the owner's reads never interleave.
 */
#include "platform/input/cursor/SingleAdditiveMemory.h"

namespace Korvane::Input::Cursor
{

SingleAdditiveMemory::SingleAdditiveMemory() : input(AddInput(Builder::RecordType::Cursor)) {}

SingleAdditiveMemory::~SingleAdditiveMemory()
{
    Disconnect();
}

void SingleAdditiveMemory::Process(Builder::Port&, const CursorRecord& record)
{
    Threads::Guard guard(lock);
    value.x += record.x;
    value.y += record.y;
    value.z += record.z;
    value.w += record.w;
}

CursorRecord SingleAdditiveMemory::Peek()
{
    Threads::Guard guard(lock);
    return value;
}

CursorRecord SingleAdditiveMemory::Take()
{
    Threads::Guard guard(lock);
    CursorRecord taken = value;
    // Reset under the same lock as the read, so a record arriving in between is never lost.
    value = CursorRecord{};
    return taken;
}

} // namespace Korvane::Input::Cursor
