#pragma once
// One OpenAL buffer filled from a sound file. The buffer keeps the file's reader open
// between fills, so a long sound is cut into chunks one after the other, or handed on
// (TakeChunk) to a new buffer that continues from where this one stands.
//
// Who deletes the OpenAL buffer name: the source it is queued on as owned, or else the
// owner of the buffer object. Destroying the object never deletes the name.

#include <cstdint>
#include <memory>
#include <string_view>

namespace Korvane::Audio
{

class IBuffer
{
public:
    // The OpenAL buffer name; 0 until filled.
    virtual std::uint32_t GetALBuffer() const = 0;
    virtual ~IBuffer() = default;

    // Creates a reader and opens the file at the path.
    virtual void Open(std::u16string_view path) = 0;
    // Closes and deletes the reader.
    virtual void Close() = 0;
    // Uploads the next `bytes` bytes (rounded down to whole frames) into a new OpenAL
    // buffer, or into the current one with `reuse`.
    virtual IBuffer* Fill(std::int32_t bytes, bool reuse) = 0;
    // A new buffer with a clone of this buffer's reader (`clone`) or with the reader
    // itself (this buffer is then left without one), filled with Fill(bytes, false).
    virtual std::unique_ptr<IBuffer> TakeChunk(std::int32_t bytes, bool clone) = 0;
    // The reader moves to `offset`, then Fill.
    virtual IBuffer* FillAt(std::int32_t offset, std::int32_t bytes, bool reuse) = 0;
    // As TakeChunk, the new buffer filled with FillAt(offset, bytes, false).
    virtual std::unique_ptr<IBuffer> TakeChunkAt(std::int32_t offset, std::int32_t bytes,
                                                 bool clone) = 0;
    // (bits per sample / 8) x channels x sample rate; 0 without a reader.
    virtual std::int32_t GetByteRate() const = 0;
    virtual std::int32_t GetTotalBytes() const = 0;
    virtual std::int32_t GetRemainingBytes() const = 0;
};

} // namespace Korvane::Audio
