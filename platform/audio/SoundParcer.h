#pragma once
// The reader behind every sound of the game: canonical PCM WAVE files are read
// directly, Ogg Vorbis files are decoded by libvorbisfile through callbacks over the
// engine's own file object, so sounds play from loose files and from the pack alike.
//
// WAVE files must be canonical: "RIFF" size "WAVE", a 16-byte "fmt " chunk of PCM
// samples, then the "data" chunk, 44 header bytes in all. Every field is checked
// against what a player can use and against the file's size before any sample is read.
// Ogg Vorbis is always decoded to 16-bit signed little-endian samples.
//
// Positions are kept to whole sample frames: Seek rounds down to the frame boundary.

#include "platform/audio/ISoundParcer.h"

#include <exception>

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Korvane::Audio
{

class SoundParcer : public ISoundParcer
{
public:
    enum class Kind : std::uint8_t
    {
        Wave = 0,
        OggVorbis = 1,
    };

    static constexpr std::uint8_t UnknownFormat = 8;
    static constexpr std::uint32_t WaveHeaderBytes = 44;

    // `files` opens the paths given to OpenPath; it may be null for readers that are
    // only given open files.
    explicit SoundParcer(Core::VirtualFileMan* files);
    ~SoundParcer() override;

    SoundParcer(const SoundParcer&) = delete;
    SoundParcer& operator=(const SoundParcer&) = delete;

    void Open(std::unique_ptr<IO::IFile> file) override;
    void OpenPath(std::u16string_view path) override;
    void Seek(std::int32_t offset) override;
    std::int32_t Read(std::int32_t bytes, std::unique_ptr<std::uint8_t[]>& data) override;
    std::int32_t ReadRest(std::unique_ptr<std::uint8_t[]>& data) override;
    void Close() override;

    std::uint16_t GetChannels() const override { return channels; }
    std::uint8_t GetFormat() const override { return format; }
    std::int32_t GetSampleRate() const override { return sampleRate; }
    std::uint16_t GetBitsPerSample() const override { return bitsPerSample; }
    std::int32_t GetTotalBytes() const override { return totalBytes; }
    std::int32_t GetRemainingBytes() const override { return remainingBytes; }

    std::unique_ptr<ISoundParcer> Clone() const override;

    Kind GetKind() const { return kind; }
    bool IsOpen() const { return file != nullptr; }

    // The format code of a channel count and sample size.
    static std::uint8_t FormatCodeOf(std::uint16_t channels, std::uint16_t bitsPerSample);

private:
    struct OggDecoder;

    void ReadWaveHeader();
    void OpenOggDecoder();
    void DecodeOgg(std::uint8_t* block, std::int32_t bytes);
    // libvorbisfile calls back into C code that must not unwind: a failure of the file
    // layer inside a callback is kept and raised once the decoder call has returned.
    void KeepFileError();
    void RaiseKeptFileError();

    static std::size_t OggRead(void* out, std::size_t size, std::size_t count, void* source);
    static int OggSeek(void* source, std::int64_t offset, int origin);
    static long OggTell(void* source);

    Core::VirtualFileMan* files;
    Kind kind = Kind::Wave;
    std::uint8_t format = UnknownFormat;
    std::uint16_t channels = 0;
    std::int32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::int32_t bytesPerFrame = 0;
    std::int32_t totalBytes = 0;
    std::int32_t remainingBytes = 0;
    std::uint32_t dataStart = 0;
    std::int64_t totalFrames = 0;
    int logicalStream = -1;
    std::unique_ptr<IO::IFile> file;
    std::unique_ptr<OggDecoder> decoder;
    std::exception_ptr keptFileError;
};

} // namespace Korvane::Audio
