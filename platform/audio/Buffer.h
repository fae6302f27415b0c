#pragma once
// The audio layer's buffer: a sound file reader and the OpenAL buffer last filled from
// it. Without an OpenAL context (a machine without sound) a fill still reads its bytes,
// so the reader moves on exactly as it would while playing, and uploads nothing.

#include "platform/audio/IBuffer.h"
#include "platform/audio/ISoundParcer.h"

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Korvane::Audio
{

class Buffer : public IBuffer
{
public:
    // `files` opens the paths given to Open.
    explicit Buffer(Core::VirtualFileMan* files);
    ~Buffer() override;

    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    std::uint32_t GetALBuffer() const override { return name; }
    void Open(std::u16string_view path) override;
    void Close() override;
    IBuffer* Fill(std::int32_t bytes, bool reuse) override;
    std::unique_ptr<IBuffer> TakeChunk(std::int32_t bytes, bool clone) override;
    IBuffer* FillAt(std::int32_t offset, std::int32_t bytes, bool reuse) override;
    std::unique_ptr<IBuffer> TakeChunkAt(std::int32_t offset, std::int32_t bytes,
                                         bool clone) override;
    std::int32_t GetByteRate() const override;
    std::int32_t GetTotalBytes() const override;
    std::int32_t GetRemainingBytes() const override;

    // Deletes the OpenAL buffer last filled and forgets its name, for an owner that
    // queued it without ownership. Never fails: without a context there is nothing to
    // delete, and an OpenAL error is cleared rather than left for another caller.
    void DeleteALBuffer();

    // The reader, or null when closed or handed on.
    ISoundParcer* GetReader() const { return reader.get(); }

private:
    std::unique_ptr<Buffer> HandOnReader(bool clone);

    Core::VirtualFileMan* files;
    std::unique_ptr<ISoundParcer> reader;
    std::uint32_t name = 0;
};

} // namespace Korvane::Audio
