#pragma once
// A reader of one sound file that hands out its PCM data block by block. The audio
// layer's buffers own one reader each and cut their OpenAL buffers from it.

#include <cstdint>
#include <memory>
#include <string_view>

namespace Korvane::IO
{
class IFile;
}

namespace Korvane::Audio
{

class ISoundParcer
{
public:
    virtual ~ISoundParcer() = default;

    // Reads the header of an open file and keeps the file. A file that is not a sound
    // this reader can play raises an exception naming the file (the file is released).
    virtual void Open(std::unique_ptr<IO::IFile> file) = 0;
    // Opens the path for reading through the virtual file manager, then Open.
    virtual void OpenPath(std::u16string_view path) = 0;
    // Moves to a byte offset within the decoded PCM data.
    virtual void Seek(std::int32_t offset) = 0;
    // Fills a new block of `bytes` bytes with PCM data and returns `bytes`.
    virtual std::int32_t Read(std::int32_t bytes, std::unique_ptr<std::uint8_t[]>& data) = 0;
    // Read of every remaining byte; returns their number.
    virtual std::int32_t ReadRest(std::unique_ptr<std::uint8_t[]>& data) = 0;
    // Frees the decoder and releases the file.
    virtual void Close() = 0;

    virtual std::uint16_t GetChannels() const = 0;
    // 0 mono 8-bit, 1 mono 16-bit, 2 stereo 8-bit, 3 stereo 16-bit, 4 six channels,
    // 5 seven channels, 6 eight channels, 8 anything else.
    virtual std::uint8_t GetFormat() const = 0;
    virtual std::int32_t GetSampleRate() const = 0;
    virtual std::uint16_t GetBitsPerSample() const = 0;
    // PCM bytes of the whole sound, and those after the current position.
    virtual std::int32_t GetTotalBytes() const = 0;
    virtual std::int32_t GetRemainingBytes() const = 0;

    // An independent reader of the same file at the same position.
    virtual std::unique_ptr<ISoundParcer> Clone() const = 0;
};

} // namespace Korvane::Audio
