#pragma once
// The CPU copy of a vertex or index buffer and the bookkeeping of its locks.
//
// A lock hands out a pointer into the copy; locks may nest, and what the writing locks
// covered is uploaded once when the last one ends. Read-only locks never cause an upload.
// The copy is what a managed buffer is rebuilt from and what a read-only lock reads,
// whatever the driver does with its own memory.

#include "platform/gpu/Result.h"

#include <cstdint>
#include <vector>

namespace Korvane::GPU
{

class BufferStorage
{
public:
    // The range the last Unlock asks to upload.
    struct Upload
    {
        bool needed = false;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        bool discard = false;     // a lock asked for the whole old content to be dropped
        bool noOverwrite = false; // every lock promised not to touch data being drawn
    };

    explicit BufferStorage(std::uint32_t length);

    // Offset and size 0 lock everything; size 0 locks from the offset to the end. A range
    // outside the buffer is an invalid call.
    Result Lock(std::uint32_t offset, std::uint32_t size, std::uint32_t flags, void** data);
    // Unlock without a lock is an invalid call.
    Result Unlock(Upload& upload);

    bool IsLocked() const { return lockCount > 0; }
    std::uint32_t Length() const { return static_cast<std::uint32_t>(bytes.size()); }
    const std::uint8_t* Data() const { return bytes.data(); }

private:
    std::vector<std::uint8_t> bytes;
    int lockCount = 0;
    bool writing = false;
    std::uint32_t dirtyBegin = 0;
    std::uint32_t dirtyEnd = 0;
    bool discard = false;
    bool noOverwrite = true;
};

} // namespace Korvane::GPU
