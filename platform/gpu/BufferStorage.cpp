/*
 * Does the lock bookkeeping of a buffer's CPU copy. Lock checks the range and, for writing locks,
 * widens one dirty span and combines the lock flags. Only the Unlock that ends the outermost lock
 * turns that span and those flags into an Upload for the caller.
 */
#include "platform/gpu/BufferStorage.h"

#include "platform/gpu/Types.h"

#include <algorithm>

namespace Korvane::GPU
{

BufferStorage::BufferStorage(std::uint32_t length) : bytes(length, 0) {}

Result BufferStorage::Lock(std::uint32_t offset, std::uint32_t size, std::uint32_t flags,
                           void** data)
{
    if (!data)
        return Result::InvalidCall;
    *data = nullptr;
    std::uint32_t length = Length();
    // An offset equal to the length is accepted only for an empty buffer; with 100 bytes, offset
    // 100 is refused, while offset 0 and size 0 locks all 100.
    if (offset > length || (offset == length && length != 0))
        return Result::InvalidCall;
    if (size == 0)
        size = length - offset;
    // Comparing against length minus offset avoids the overflow that offset plus size could reach.
    if (size > length - offset)
        return Result::InvalidCall;

    if ((flags & LockFlag::ReadOnly) == 0)
    {
        // The first writing lock starts a new span; noOverwrite starts true so that it stays true
        // only if every writing lock asked for it.
        if (!writing)
        {
            dirtyBegin = offset;
            dirtyEnd = offset + size;
            discard = false;
            noOverwrite = true;
        }
        else
        {
            // Nested writing locks merge into one span: locks on bytes 10 to 20 and 40 to 50
            // upload bytes 10 to 50, gap included.
            dirtyBegin = std::min(dirtyBegin, offset);
            dirtyEnd = std::max(dirtyEnd, offset + size);
        }
        writing = true;
        discard = discard || (flags & LockFlag::Discard) != 0;
        noOverwrite = noOverwrite && (flags & LockFlag::NoOverwrite) != 0;
    }
    ++lockCount;
    *data = bytes.data() + offset;
    return Result::Ok;
}

Result BufferStorage::Unlock(Upload& upload)
{
    upload = Upload{};
    if (lockCount == 0)
        return Result::InvalidCall;
    // A lock that was only ever read-only leaves writing false, so its Unlock asks for no upload.
    if (--lockCount > 0 || !writing)
        return Result::Ok;
    upload.needed = dirtyEnd > dirtyBegin;
    upload.offset = dirtyBegin;
    upload.size = dirtyEnd - dirtyBegin;
    // Both flags at once (a streaming buffer's later batches): the promise not to touch
    // data in use is the stronger statement, and keeps the rest of the buffer intact.
    upload.noOverwrite = noOverwrite;
    upload.discard = discard && !noOverwrite;
    writing = false;
    return Result::Ok;
}

} // namespace Korvane::GPU
