/*
 * Reads the sound data behind every buffer. Open chooses WAVE or Ogg Vorbis by the file's
 * extension. For WAVE it checks the 44-byte header and then reads samples straight from the file;
 * for Ogg it opens libvorbisfile with callbacks that read and seek that same file object. Both
 * paths set the same fields (channels, rate, sample size, frame size and byte totals), and the
 * format code and all later Seek and Read arithmetic are derived from them. Read and Seek keep
 * remainingBytes in step with the position. File-layer errors raised inside callbacks are stored
 * and rethrown once the decoder call has returned.
 */
#include "platform/audio/SoundParcer.h"

#include "core/debug/Assert.h"
#include "core/strings/String.h"
#include "io/Exception.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vorbis/vorbisfile.h>

namespace Korvane::Audio
{

// Wraps OggVorbis_File so that the header needs no vorbisfile include; the braces zero the struct
// before ov_open_callbacks fills it.
struct SoundParcer::OggDecoder
{
    OggVorbis_File stream{};
};

namespace
{

// The 32-bit limit held in 64 bits, so products of header fields can be compared with it without
// overflowing first.
constexpr std::int64_t LargestByteCount = std::numeric_limits<std::int32_t>::max();

std::uint32_t LittleEndian32(const std::uint8_t* bytes)
{
    // Puts the least significant byte first whatever the host's byte order, because WAVE fields
    // are little-endian.
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

std::uint16_t LittleEndian16(const std::uint8_t* bytes)
{
    return std::uint16_t(bytes[0] | bytes[1] << 8);
}

bool HasTag(const std::uint8_t* bytes, const char* tag)
{
    // Compares exactly four bytes, so the tag needs no terminator.
    return std::memcmp(bytes, tag, 4) == 0;
}

std::u16string Decimal(long long value)
{
    return Strings::FormatIntWide(value);
}

} // namespace

SoundParcer::SoundParcer(Core::VirtualFileMan* files) : files(files) {}

SoundParcer::~SoundParcer()
{
    Close();
}

std::uint8_t SoundParcer::FormatCodeOf(std::uint16_t channels, std::uint16_t bitsPerSample)
{
    // For example, 1 channel at 24 bits gives UnknownFormat, while 6 channels give 4 whatever the
    // sample size. Ogg output is always 16-bit, so mono and stereo Ogg map to 1 and 3.
    switch (channels)
    {
    case 1:
        return bitsPerSample == 8 ? 0 : bitsPerSample == 16 ? 1 : UnknownFormat;
    case 2:
        return bitsPerSample == 8 ? 2 : bitsPerSample == 16 ? 3 : UnknownFormat;
    case 6:
        return 4;
    case 7:
        return 5;
    case 8:
        return 6;
    default:
        return UnknownFormat;
    }
}

void SoundParcer::OpenPath(std::u16string_view path)
{
    KORVANE_ASSERT(files != nullptr);
    Open(files->Open(path, IO::OpenFlags::Read));
}

void SoundParcer::Open(std::unique_ptr<IO::IFile> newFile)
{
    KORVANE_ASSERT(newFile != nullptr);
    // Frees any previous decoder and file, so that reopening a reader that is already open leaks
    // nothing.
    Close();
    file = std::move(newFile);
    try
    {
        // The kind is told by the extension alone, compared exactly: "WAV" is no WAVE.
        std::u16string extension = file->GetExtension();
        if (extension == u"wav")
        {
            kind = Kind::Wave;
            ReadWaveHeader();
        }
        else if (extension == u"ogg")
        {
            kind = Kind::OggVorbis;
            OpenOggDecoder();
        }
        else
        {
            throw new IO::FileException(*file, u"Unknown sound file type «" + extension +
                                                   u"»: only \"wav\" and \"ogg\" files play.");
        }
        format = FormatCodeOf(channels, bitsPerSample);
    }
    catch (...)
    {
        // Drops the half-opened file and decoder, so a failed Open leaves IsOpen false. Exceptions
        // here are thrown as pointers, which is why catch (...) is used.
        Close();
        throw;
    }
}

void SoundParcer::ReadWaveHeader()
{
    std::uint8_t header[WaveHeaderBytes];
    // The fields sit at fixed offsets: format at 20, channels at 22, rate at 24 and bits at 34.
    // The byte-rate and block-align fields at 28 and 32 are not read; the frame size is derived
    // below instead.
    file->Read(header, WaveHeaderBytes);

    // fail never returns, so each later check can rely on the earlier ones having passed.
    auto fail = [this](const std::u16string& reason)
    { throw new IO::FileException(*file, u"Unusable WAVE file: " + reason); };
    if (!HasTag(header, "RIFF") || !HasTag(header + 8, "WAVE"))
        fail(u"no \"RIFF\" ... \"WAVE\" header.");
    if (!HasTag(header + 12, "fmt ") || LittleEndian32(header + 16) != 16)
        fail(u"the header must begin with a 16-byte \"fmt \" chunk.");
    std::uint16_t audioFormat = LittleEndian16(header + 20);
    if (audioFormat != 1)
        fail(u"only PCM samples play, not format «" + Decimal(audioFormat) + u"».");
    std::uint16_t headerChannels = LittleEndian16(header + 22);
    std::uint32_t headerRate = LittleEndian32(header + 24);
    std::uint16_t headerBits = LittleEndian16(header + 34);
    if (headerChannels == 0)
        fail(u"zero channels.");
    // Sample sizes must be whole bytes (12 bits is refused), so that channels x bits / 8 gives the
    // exact frame size.
    if (headerBits == 0 || headerBits % 8 != 0)
        fail(u"«" + Decimal(headerBits) + u"» bits per sample.");
    if (headerRate == 0)
        fail(u"a sample rate of zero.");
    std::int64_t frameBytes = std::int64_t(headerChannels) * (headerBits / 8);
    // For example, 2 channels of 16 bits give 4 bytes a frame, which at 44100 Hz is 176400 bytes a
    // second. Keeping this within 32 bits lets byte-rate callers multiply without overflow.
    if (frameBytes * headerRate > LargestByteCount)
        fail(u"«" + Decimal(headerRate) + u"» samples per second are too many.");
    if (!HasTag(header + 36, "data"))
        fail(u"the \"data\" chunk must follow the format chunk.");
    std::uint32_t dataSize = LittleEndian32(header + 40);
    // Measured from just after the header, so a data size that claims more than the file holds is
    // refused before any read.
    std::uint32_t available = file->GetSize() - file->GetPosition();
    if (dataSize > available || dataSize > LargestByteCount)
        fail(u"the data chunk claims «" + Decimal(dataSize) + u"» bytes, the file holds «" +
             Decimal(available) + u"».");

    channels = headerChannels;
    sampleRate = std::int32_t(headerRate);
    bitsPerSample = headerBits;
    bytesPerFrame = std::int32_t(frameBytes);
    totalBytes = remainingBytes = std::int32_t(dataSize);
    // The file offset of the first sample; WAVE seeks are made relative to it.
    dataStart = file->GetPosition();
    // Integer division drops a partial frame at the end.
    totalFrames = totalBytes / bytesPerFrame;
}

void SoundParcer::OpenOggDecoder()
{
    decoder = std::make_unique<OggDecoder>();
    ov_callbacks callbacks{};
    callbacks.read_func = &SoundParcer::OggRead;
    callbacks.seek_func = &SoundParcer::OggSeek;
    callbacks.tell_func = &SoundParcer::OggTell;
    callbacks.close_func = nullptr; // the file belongs to this reader
    // `this` is the data source that libvorbisfile hands back to each callback.
    int opened = ov_open_callbacks(this, &decoder->stream, nullptr, 0, callbacks);
    if (opened != 0)
    {
        // A failed open has already freed what it allocated.
        decoder.reset();
        // A file-layer error kept during the open is raised in preference to the decoder's own
        // error code.
        RaiseKeptFileError();
        throw new IO::FileException(*file, u"Unusable Ogg Vorbis file: the decoder refused it "
                                           u"«error " +
                                               Decimal(opened) + u"».");
    }
    // The argument -1 asks for the whole physical stream rather than one logical stream.
    vorbis_info* info = ov_info(&decoder->stream, -1);
    ogg_int64_t frames = ov_pcm_total(&decoder->stream, -1);
    // ov_info and ov_pcm_total can read and seek through the callbacks, so a kept error is raised
    // here.
    RaiseKeptFileError();
    if (info == nullptr || info->channels < 1 || info->rate < 1 || frames < 0)
        throw new IO::FileException(*file, u"Unusable Ogg Vorbis file: no readable stream info.");
    // The decoded output is always 16-bit, which is 2 bytes a channel.
    std::int64_t frameBytes = std::int64_t(info->channels) * 2;
    // For example, stereo at 4 bytes a frame allows at most 536870911 frames, about 3.1 hours at
    // 48000 Hz.
    if (frameBytes * info->rate > LargestByteCount || frames * frameBytes > LargestByteCount)
        throw new IO::FileException(*file, u"Unusable Ogg Vorbis file: the sound is too long.");

    channels = std::uint16_t(info->channels);
    sampleRate = std::int32_t(info->rate);
    bitsPerSample = 16;
    bytesPerFrame = std::int32_t(frameBytes);
    totalFrames = frames;
    totalBytes = remainingBytes = std::int32_t(frames * frameBytes);
    // Ogg positions go through ov_pcm_seek rather than through file offsets, so no data start is
    // needed.
    dataStart = 0;
}

void SoundParcer::Seek(std::int32_t offset)
{
    KORVANE_ASSERT(file != nullptr && offset >= 0);
    // A position inside a frame would swap channels or split samples from here on.
    offset -= offset % bytesPerFrame;
    if (kind == Kind::Wave)
    {
        // WAVE samples are stored as they play, so a byte offset maps directly to dataStart plus
        // that offset.
        file->Seek(dataStart + std::uint32_t(offset));
    }
    else
    {
        // ov_pcm_seek takes a frame index: with 4-byte frames, offset 8 becomes frame 2.
        int moved = ov_pcm_seek(&decoder->stream, offset / bytesPerFrame);
        RaiseKeptFileError();
        if (moved != 0)
            throw new IO::FileException(*file, u"Cannot move to byte «" + Decimal(offset) +
                                                   u"» of the Ogg Vorbis sound «error " +
                                                   Decimal(moved) + u"».");
    }
    remainingBytes = totalBytes - offset;
}

std::int32_t SoundParcer::Read(std::int32_t bytes, std::unique_ptr<std::uint8_t[]>& data)
{
    KORVANE_ASSERT(file != nullptr && bytes >= 0);
    // The block always has the requested size. remainingBytes drops by the request even past the
    // end and can go negative, which ReadRest treats as 0.
    data.reset(new std::uint8_t[std::size_t(bytes)]);
    if (kind == Kind::Wave)
        file->Read(data.get(), std::uint32_t(bytes));
    else
        DecodeOgg(data.get(), bytes);
    remainingBytes -= bytes;
    return bytes;
}

std::int32_t SoundParcer::ReadRest(std::unique_ptr<std::uint8_t[]>& data)
{
    return Read(std::max(remainingBytes, 0), data);
}

void SoundParcer::DecodeOgg(std::uint8_t* block, std::int32_t bytes)
{
    std::int32_t produced = 0;
    while (produced < bytes)
    {
        // ov_read may return fewer bytes than asked, so the loop continues until the block is
        // full; logicalStream receives the number of the logical stream being decoded.
        long got =
            ov_read(&decoder->stream, reinterpret_cast<char*>(block) + produced, bytes - produced,
                    0 /* little-endian */, 2 /* 16-bit */, 1 /* signed */, &logicalStream);
        RaiseKeptFileError();
        // The end of the stream, or a decoder error: what is missing stays silent.
        if (got <= 0)
            break;
        produced += std::int32_t(got);
    }
    // For example, if 4096 bytes are asked and 1000 are decoded before the end, the last 3096
    // bytes are zeroed, which is silence for signed 16-bit samples.
    std::memset(block + produced, 0, std::size_t(bytes - produced));
}

void SoundParcer::Close()
{
    if (decoder)
    {
        // ov_clear frees the decoder's memory; because close_func is null it leaves the file
        // alone, and file.reset below releases the file.
        ov_clear(&decoder->stream);
        decoder.reset();
    }
    file.reset();
    // A pending callback error is dropped together with the file it came from.
    keptFileError = nullptr;
}

std::unique_ptr<ISoundParcer> SoundParcer::Clone() const
{
    KORVANE_ASSERT(file != nullptr);
    // The header fields are copied because the WAVE copy never rereads its header.
    auto copy = std::make_unique<SoundParcer>(files);
    copy->kind = kind;
    copy->format = format;
    copy->channels = channels;
    copy->sampleRate = sampleRate;
    copy->bitsPerSample = bitsPerSample;
    copy->bytesPerFrame = bytesPerFrame;
    copy->totalBytes = totalBytes;
    copy->remainingBytes = remainingBytes;
    copy->dataStart = dataStart;
    copy->totalFrames = totalFrames;
    copy->logicalStream = logicalStream;
    // Reopen gives the copy its own file object, so the two readers' positions move independently.
    copy->file = file->Reopen();
    if (kind == Kind::OggVorbis)
    {
        // OpenOggDecoder starts reading from the file's current position, so the file is rewound
        // first.
        copy->file->Seek(0);
        copy->OpenOggDecoder();
        // Seek rounds down to a frame and resets remainingBytes, which the next line then
        // overrides.
        copy->Seek(totalBytes - remainingBytes);
        // Stand exactly where this reader stands, even after a read of part of a frame.
        copy->remainingBytes = remainingBytes;
    }
    return copy;
}

void SoundParcer::KeepFileError()
{
    if (!keptFileError)
        keptFileError = std::current_exception();
}

void SoundParcer::RaiseKeptFileError()
{
    if (keptFileError)
    {
        std::exception_ptr error = keptFileError;
        // Cleared before rethrowing, so a later call does not raise the same error again.
        keptFileError = nullptr;
        std::rethrow_exception(error);
    }
}

std::size_t SoundParcer::OggRead(void* out, std::size_t size, std::size_t count, void* source)
{
    auto* self = static_cast<SoundParcer*>(source);
    // A zero size would divide by zero below.
    if (size == 0 || count == 0)
        return 0;
    IO::IFile& input = *self->file;
    std::uint64_t left = input.GetSize() - input.GetPosition();
    // For example, size 1, count 4096 and 100 bytes left read 100 items and return 100. A return
    // of 0 tells libvorbisfile the file has ended.
    std::uint64_t wanted = count > left / size ? left / size : count;
    try
    {
        input.Read(out, std::uint32_t(wanted * size));
    }
    catch (...)
    {
        // The exception must not unwind through libvorbisfile's C frames, so it is kept and 0 ends
        // the read as an end of file would.
        self->KeepFileError();
        return 0;
    }
    return std::size_t(wanted);
}

int SoundParcer::OggSeek(void* source, std::int64_t offset, int origin)
{
    auto* self = static_cast<SoundParcer*>(source);
    IO::IFile& input = *self->file;
    std::int64_t base;
    switch (origin)
    {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = input.GetPosition();
        break;
    case SEEK_END:
        base = input.GetSize();
        break;
    default:
        return -1; // libvorbisfile uses only the three origins above
    }
    // Keeps the target within 0 to the file size: SEEK_SET with -1 is refused, and SEEK_END with 0
    // lands exactly on the size.
    if (offset < -base || offset > std::int64_t(input.GetSize()) - base)
        return -1;
    try
    {
        input.Seek(std::uint32_t(base + offset));
    }
    catch (...)
    {
        self->KeepFileError();
        return -1;
    }
    return 0;
}

long SoundParcer::OggTell(void* source)
{
    return long(static_cast<SoundParcer*>(source)->file->GetPosition());
}

} // namespace Korvane::Audio
