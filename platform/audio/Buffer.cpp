/*
 * Holds one SoundParcer, opened from a path through the virtual file manager, and cuts OpenAL
 * buffers from it. Fill trims the request to whole frames, reads that many bytes and uploads them
 * when a context is current. TakeChunk moves or clones the reader into a new Buffer and fills that
 * one. `name` is the buffer generated last, and only DeleteALBuffer deletes it.
 */
#include "platform/audio/Buffer.h"

#include "core/debug/Assert.h"
#include "platform/audio/OpenAL.h"
#include "platform/audio/SoundParcer.h"

#include <AL/al.h>

namespace Korvane::Audio
{

Buffer::Buffer(Core::VirtualFileMan* files) : files(files) {}

Buffer::~Buffer() = default;

void Buffer::Open(std::u16string_view path)
{
    // The new reader is opened before it replaces the old one, so if OpenPath throws, the previous
    // reader stays in place.
    auto opened = std::make_unique<SoundParcer>(files);
    opened->OpenPath(path);
    reader = std::move(opened);
}

void Buffer::Close()
{
    if (reader)
        reader->Close();
    reader.reset();
}

IBuffer* Buffer::Fill(std::int32_t bytes, bool reuse)
{
    KORVANE_ASSERT(reader != nullptr);
    // For example, 16-bit stereo gives 2 x 2 = 4 bytes a frame, so a request of 1003 bytes becomes
    // 1000; the zero test avoids a modulo by zero.
    std::int32_t frameBytes = reader->GetBitsPerSample() / 8 * reader->GetChannels();
    if (frameBytes > 0)
        bytes -= bytes % frameBytes;

    std::unique_ptr<std::uint8_t[]> block;
    if (!HasOpenALContext())
    {
        // The block is read and dropped, so the remaining-byte count advances while `name` stays
        // as it was.
        reader->Read(bytes, block);
        return this;
    }
    if (!reuse)
    {
        // A previous name is not deleted here: the source it was queued on owns it.
        ALuint created = 0;
        alGenBuffers(1, &created);
        CheckOpenALError();
        name = created;
    }
    reader->Read(bytes, block);
    alBufferData(name, OpenALFormatOf(reader->GetFormat()), block.get(), bytes,
                 reader->GetSampleRate());
    CheckOpenALError();
    return this;
}

IBuffer* Buffer::FillAt(std::int32_t offset, std::int32_t bytes, bool reuse)
{
    KORVANE_ASSERT(reader != nullptr);
    reader->Seek(offset);
    return Fill(bytes, reuse);
}

std::unique_ptr<Buffer> Buffer::HandOnReader(bool clone)
{
    KORVANE_ASSERT(reader != nullptr);
    auto chunk = std::make_unique<Buffer>(files);
    if (clone)
        chunk->reader = reader->Clone();
    else
        chunk->reader = std::move(reader);
    return chunk;
}

std::unique_ptr<IBuffer> Buffer::TakeChunk(std::int32_t bytes, bool clone)
{
    std::unique_ptr<Buffer> chunk = HandOnReader(clone);
    chunk->Fill(bytes, false);
    return chunk;
}

std::unique_ptr<IBuffer> Buffer::TakeChunkAt(std::int32_t offset, std::int32_t bytes, bool clone)
{
    std::unique_ptr<Buffer> chunk = HandOnReader(clone);
    chunk->FillAt(offset, bytes, false);
    return chunk;
}

std::int32_t Buffer::GetByteRate() const
{
    if (!reader)
        return 0;
    // For example, 16-bit stereo at 44100 Hz gives 4 x 44100 = 176400. The reader refuses headers
    // for which this product would exceed the 32-bit range.
    return reader->GetBitsPerSample() / 8 * reader->GetChannels() * reader->GetSampleRate();
}

std::int32_t Buffer::GetTotalBytes() const
{
    return reader ? reader->GetTotalBytes() : 0;
}

std::int32_t Buffer::GetRemainingBytes() const
{
    return reader ? reader->GetRemainingBytes() : 0;
}

void Buffer::DeleteALBuffer()
{
    ALuint deleted = name;
    // The name is cleared first, so a second call does nothing.
    name = 0;
    if (deleted == 0 || !HasOpenALContext())
        return;
    alDeleteBuffers(1, &deleted);
    alGetError();
}

} // namespace Korvane::Audio
