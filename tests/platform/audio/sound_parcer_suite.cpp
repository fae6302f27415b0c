// The sound file reader: WAVE and Ogg Vorbis headers, positions, clones, files inside
// a pack, and every kind of file it must refuse.

#include "AudioTestSupport.h"
#include "core/strings/String.h"
#include "io/IFile.h"
#include "platform/audio/OpenAL.h"
#include "platform/audio/SoundParcer.h"

#include <AL/al.h>
#include <cstring>

namespace Korvane::Tests
{
namespace
{

using Audio::SoundParcer;

class SoundParcerTest : public AudioFilesTest
{
protected:
    // Relative paths resolve in the scratch folder. OpenPath throws on files it refuses, so this
    // helper is only for files expected to open.
    std::unique_ptr<SoundParcer> OpenReader(const std::string& path)
    {
        auto reader = std::make_unique<SoundParcer>(&files);
        reader->OpenPath(Strings::FromUtf8(path));
        return reader;
    }

    static std::string ReadBytes(Audio::ISoundParcer& reader, std::int32_t count)
    {
        std::unique_ptr<std::uint8_t[]> block;
        // The read must return exactly count bytes, and the string is built from that many.
        EXPECT_EQ(reader.Read(count, block), count);
        return std::string(reinterpret_cast<const char*>(block.get()), std::size_t(count));
    }
};

TEST_F(SoundParcerTest, WaveHeaderGivesItsFieldsAndTheFormatCode)
{
    struct Case
    {
        std::uint16_t channels, bits;
        std::uint8_t format;
        int alFormat;
    };
    // Only the mono and stereo 8- and 16-bit layouts have codes 0 to 3 and an OpenAL format. Every
    // other layout here gets its own code, and OpenALFormatOf gives -1 for it.
    const Case cases[] = {
        {1, 8, 0, AL_FORMAT_MONO8},
        {1, 16, 1, AL_FORMAT_MONO16},
        {2, 8, 2, AL_FORMAT_STEREO8},
        {2, 16, 3, AL_FORMAT_STEREO16},
        {6, 16, 4, -1},
        {7, 8, 5, -1},
        {8, 16, 6, -1},
        {1, 24, 8, -1},
        {3, 16, 8, -1},
    };
    for (const Case& example : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << example.channels << " channels, " << example.bits << " bits");
        // The data is ten frames, for example 120 bytes for six 16-bit channels. Each byte is its
        // index times 7, so a byte read from the wrong place shows in the comparison.
        std::string data(std::size_t(example.channels * example.bits / 8 * 10), '\0');
        for (std::size_t index = 0; index < data.size(); ++index)
            data[index] = char(index * 7);
        WriteFile("sound.wav", WaveFile(example.channels, example.bits, 22050, data));
        auto reader = OpenReader("sound.wav");
        EXPECT_EQ(reader->GetKind(), SoundParcer::Kind::Wave);
        EXPECT_EQ(reader->GetChannels(), example.channels);
        EXPECT_EQ(reader->GetBitsPerSample(), example.bits);
        EXPECT_EQ(reader->GetSampleRate(), 22050);
        EXPECT_EQ(reader->GetFormat(), example.format);
        EXPECT_EQ(Audio::OpenALFormatOf(reader->GetFormat()), example.alFormat);
        EXPECT_EQ(reader->GetTotalBytes(), std::int32_t(data.size()));
        std::unique_ptr<std::uint8_t[]> block;
        // ReadRest returns everything left, here the whole data chunk, so nothing remains
        // afterwards.
        EXPECT_EQ(reader->ReadRest(block), std::int32_t(data.size()));
        EXPECT_EQ(std::memcmp(block.get(), data.data(), data.size()), 0);
        EXPECT_EQ(reader->GetRemainingBytes(), 0);
    }
}

TEST_F(SoundParcerTest, OggVorbisDecodesToSixteenBitsWithItsLength)
{
    for (int channels : {1, 2})
    {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        WriteFile("voice.ogg", OggFile(channels, 22050, Sine(channels, 22050, 0.5, 440, 0.5f)));
        auto reader = OpenReader("voice.ogg");
        EXPECT_EQ(reader->GetKind(), SoundParcer::Kind::OggVorbis);
        EXPECT_EQ(reader->GetChannels(), channels);
        EXPECT_EQ(reader->GetBitsPerSample(), 16);
        EXPECT_EQ(reader->GetFormat(), channels == 2 ? 3 : 1);
        // 0.5 s at 22050 Hz is 11025 frames, and decoded to 16 bits that is 11025 × 2 × channels
        // bytes, the same length as the input.
        EXPECT_EQ(reader->GetTotalBytes(), 11025 * 2 * channels);
        std::unique_ptr<std::uint8_t[]> block;
        std::int32_t bytes = reader->ReadRest(block);
        ASSERT_EQ(bytes, 11025 * 2 * channels);
        // The decoded sine keeps its amplitude (0.5 of full scale) in every channel.
        for (int channel = 0; channel < channels; ++channel)
        {
            int peak = 0;
            for (std::size_t frame = 0; frame < 11025; ++frame)
                peak = std::max(peak,
                                std::abs(int(Sample16(block.get(), frame * std::size_t(channels) +
                                                                       std::size_t(channel)))));
            // Amplitude 0.5 maps to about 16384 of full scale, and the 2500 margin leaves room for
            // lossy coding.
            EXPECT_NEAR(peak, 16384, 2500);
        }
    }
}

TEST_F(SoundParcerTest, SeekZeroMakesEverythingRemainAndReadsTheStartAgain)
{
    WriteFile("music.ogg", OggFile(2, 22050, Sine(2, 22050, 0.5, 440, 0.5f)));
    WriteFile("music.wav", WaveFile(2, 16, 22050, Pcm16(Sine(2, 22050, 0.5, 440, 0.5f))));
    for (const char* path : {"music.wav", "music.ogg"})
    {
        SCOPED_TRACE(path);
        auto reader = OpenReader(path);
        // After reads of 4000 and 8000 bytes, 12000 are consumed; Seek(0) must restore all of them
        // and replay the same first 4000.
        std::string start = ReadBytes(*reader, 4000);
        ReadBytes(*reader, 8000);
        EXPECT_EQ(reader->GetRemainingBytes(), reader->GetTotalBytes() - 12000);
        reader->Seek(0);
        EXPECT_EQ(reader->GetRemainingBytes(), reader->GetTotalBytes());
        EXPECT_EQ(ReadBytes(*reader, 4000), start);
    }
}

TEST_F(SoundParcerTest, SeekInsideAFrameStartsAtThatFrame)
{
    // Frames of 16-bit stereo are 4 bytes: a seek to byte 4006 must not read the right
    // channel as the left one.
    std::string data = Pcm16(Sine(2, 22050, 0.2, 440, 0.5f));
    WriteFile("music.wav", WaveFile(2, 16, 22050, data));
    WriteFile("music.ogg", OggFile(2, 22050, Sine(2, 22050, 0.2, 440, 0.5f)));
    for (const char* path : {"music.wav", "music.ogg"})
    {
        SCOPED_TRACE(path);
        auto reader = OpenReader(path);
        // The comma expression seeks to the frame boundary at 4004 (frame 1001), then reads the
        // 400 bytes used for comparison.
        std::string fromFrame = (reader->Seek(4004), ReadBytes(*reader, 400));
        // Byte 4006 lies inside frame 1001, so the reader must land on 4004, both in what remains
        // and in what it reads.
        reader->Seek(4006);
        EXPECT_EQ(reader->GetRemainingBytes(), reader->GetTotalBytes() - 4004);
        EXPECT_EQ(ReadBytes(*reader, 400), fromFrame);
        // Only the WAVE data can be compared with the source bytes; the Ogg decode is lossy and is
        // compared only with itself.
        if (std::string(path) == "music.wav")
        {
            EXPECT_EQ(fromFrame, data.substr(4004, 400));
        }
    }
}

TEST_F(SoundParcerTest, CloneReadsTheSameBytesWithoutMovingTheOriginal)
{
    WriteFile("music.ogg", OggFile(2, 22050, Sine(2, 22050, 0.5, 440, 0.5f)));
    WriteFile("music.wav", WaveFile(2, 16, 22050, Pcm16(Sine(2, 22050, 0.5, 440, 0.5f))));
    for (const char* path : {"music.wav", "music.ogg"})
    {
        SCOPED_TRACE(path);
        auto reader = OpenReader(path);
        ReadBytes(*reader, 6000);
        // The clone starts at the original's position, 6000 bytes in, and reading 10000 bytes from
        // it leaves the original where it was.
        auto clone = reader->Clone();
        EXPECT_EQ(reader->GetRemainingBytes(), reader->GetTotalBytes() - 6000);
        EXPECT_EQ(clone->GetRemainingBytes(), reader->GetRemainingBytes());
        EXPECT_EQ(clone->GetFormat(), reader->GetFormat());
        std::string fromClone = ReadBytes(*clone, 10000);
        EXPECT_EQ(reader->GetRemainingBytes(), reader->GetTotalBytes() - 6000);
        EXPECT_EQ(ReadBytes(*reader, 10000), fromClone);
        // Each goes on independently once closed apart.
        reader->Close();
        EXPECT_EQ(ReadBytes(*clone, 2000).size(), 2000u);
    }
}

TEST_F(SoundParcerTest, SoundsInsideAPackReadLikeLooseFiles)
{
    std::string ogg = OggFile(2, 22050, Sine(2, 22050, 0.4, 440, 0.5f));
    std::string wave = WaveFile(1, 16, 22050, Pcm16(Sine(1, 22050, 0.4, 440, 0.5f)));
    WriteFile("data/sounds/music.ogg", ogg);
    WriteFile("data/sounds/voice.wav", wave);
    std::string looseOgg, looseWave;
    {
        // The loose files are read first, as the reference that the packed reads must match.
        auto reader = OpenReader("data/sounds/music.ogg");
        looseOgg = ReadBytes(*reader, reader->GetTotalBytes());
        reader = OpenReader("data/sounds/voice.wav");
        looseWave = ReadBytes(*reader, reader->GetTotalBytes());
    }
    // Pack writes data.nfpacked, and the loose folder is then removed, so every later read can
    // only come from the mounted pack.
    files.Pack(u"./data");
    std::filesystem::remove_all("data");
    ASSERT_TRUE(files.Mount(u"data.nfpacked"));
    ASSERT_EQ(files.GetState(u"./data/sounds/music.ogg"), IO::FileState::PackedFile);

    auto packedOgg = OpenReader("data/sounds/music.ogg");
    std::string start = ReadBytes(*packedOgg, 4000);
    // The clone is taken 4000 bytes into the packed file, so both it and the original finish from
    // that point.
    auto clone = packedOgg->Clone();
    EXPECT_EQ(start + ReadBytes(*packedOgg, packedOgg->GetRemainingBytes()), looseOgg);
    EXPECT_EQ(start + ReadBytes(*clone, clone->GetRemainingBytes()), looseOgg);
    auto packedWave = OpenReader("data/sounds/voice.wav");
    EXPECT_EQ(ReadBytes(*packedWave, packedWave->GetTotalBytes()), looseWave);
}

TEST_F(SoundParcerTest, OggReadsEndAtTheEndOfTheStreamWithSilence)
{
    WriteFile("short.ogg", OggFile(1, 22050, Sine(1, 22050, 0.1, 440, 0.5f)));
    auto reader = OpenReader("short.ogg");
    std::int32_t total = reader->GetTotalBytes();
    // 0.1 s of mono at 22050 Hz is 2205 frames, or 4410 bytes. The 4096 extra bytes asked for come
    // back as zeros, while the real part is not silent.
    std::string block = ReadBytes(*reader, total + 4096);
    EXPECT_EQ(block.substr(std::size_t(total)), std::string(4096, '\0'));
    EXPECT_NE(block.substr(0, std::size_t(total)), std::string(std::size_t(total), '\0'));
}

TEST_F(SoundParcerTest, OggReadsEndAtADecoderErrorWithSilence)
{
    // Damaged audio pages in the middle: the decoder reports a hole, and the read gives
    // what it has, the rest silent, instead of asking the decoder for ever.
    std::vector<float> noise = Sine(1, 22050, 2.0, 440, 0.3f);
    // A fixed-seed linear congruential generator adds the same noise on every run: each 15-bit
    // value is scaled to between -0.2 and 0.2 on top of the 0.3 sine.
    std::uint32_t seed = 1;
    for (float& sample : noise)
        sample +=
            float((seed = seed * 1103515245u + 12345u) >> 16 & 0x7FFF) / 32768.0f * 0.4f - 0.2f;
    std::string ogg = OggFile(1, 22050, noise);
    std::vector<std::size_t> pages;
    // Every page begins with the capture pattern OggS, so the offsets where it is found give the
    // page starts.
    for (std::size_t at = ogg.find("OggS"); at != std::string::npos; at = ogg.find("OggS", at + 4))
        pages.push_back(at);
    // Identification, setup, then at least three audio pages: damage the one before last.
    ASSERT_GE(pages.size(), 5u);
    // XOR flips every byte from 40 past the start of the second-last page up to the last page; the
    // first 40 bytes of that page stay intact.
    for (std::size_t at = pages[pages.size() - 2] + 40; at < pages.back(); ++at)
        ogg[at] = char(ogg[at] ^ 0x5A);
    WriteFile("damaged.ogg", ogg);
    auto reader = OpenReader("damaged.ogg");
    std::int32_t total = reader->GetTotalBytes();
    std::string whole;
    // Reads go in pieces of at most 8192 bytes until nothing remains, so the loop ends only
    // because each read, even across the damage, reduces what remains.
    while (reader->GetRemainingBytes() > 0)
        whole += ReadBytes(*reader, std::min(reader->GetRemainingBytes(), 8192));
    // The reads add up to exactly the total, and the start before the damage is not silence.
    EXPECT_EQ(std::int32_t(whole.size()), total);
    EXPECT_NE(whole.substr(0, 2000), std::string(2000, '\0'));
}

TEST_F(SoundParcerTest, UnusableFilesAreRefusedWithAClearError)
{
    // A valid 244-byte mono 16-bit WAVE file with 200 data bytes; each case below changes one
    // field at its canonical offset.
    const std::string wave = WaveFile(1, 16, 22050, std::string(200, '\x11'));
    // Each helper copies the valid file and overwrites bytes at an offset, either as text or as a
    // 16-bit or 32-bit little-endian value.
    auto patched = [&](std::size_t at, const std::string& bytes)
    {
        std::string copy = wave;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    auto patched16 = [&](std::size_t at, std::uint16_t value)
    {
        std::string copy = wave;
        Put16(copy, at, value);
        return copy;
    };
    auto patched32 = [&](std::size_t at, std::uint32_t value)
    {
        std::string copy = wave;
        Put32(copy, at, value);
        return copy;
    };
    struct Case
    {
        const char* path;
        std::string bytes;
        const char* message;
    };
    // Offsets follow WaveFile's layout: 0 RIFF, 8 WAVE, 12 fmt, 16 its size, 20 format tag, 22
    // channels, 24 rate, 34 bits, 36 data, 40 data size. The extension check is case-sensitive, so
    // WAV is refused, and 43 bytes are one short of the header.
    const Case cases[] = {
        {"upper.WAV", wave, "Unknown sound file type «WAV»: only \"wav\" and \"ogg\" files play."},
        {"music.mp3", wave, "Unknown sound file type «mp3»: only \"wav\" and \"ogg\" files play."},
        {"noextension", wave,
         "Unknown sound file type «/noextension»: only \"wav\" and \"ogg\" files play."},
        {"short.wav", wave.substr(0, 43), "Reading beyond end of file."},
        {"riff.wav", patched(0, "RIFX"), "Unusable WAVE file: no \"RIFF\" ... \"WAVE\" header."},
        {"form.wav", patched(8, "AVI "), "Unusable WAVE file: no \"RIFF\" ... \"WAVE\" header."},
        {"fmt.wav", patched(12, "LIST"),
         "Unusable WAVE file: the header must begin with a 16-byte \"fmt \" chunk."},
        {"fmtsize.wav", patched32(16, 18),
         "Unusable WAVE file: the header must begin with a 16-byte \"fmt \" chunk."},
        {"float.wav", patched16(20, 3),
         "Unusable WAVE file: only PCM samples play, not format «3»."},
        {"nochannels.wav", patched16(22, 0), "Unusable WAVE file: zero channels."},
        {"nobits.wav", patched16(34, 0), "Unusable WAVE file: «0» bits per sample."},
        {"oddbits.wav", patched16(34, 12), "Unusable WAVE file: «12» bits per sample."},
        {"norate.wav", patched32(24, 0), "Unusable WAVE file: a sample rate of zero."},
        {"hugerate.wav", patched32(24, 0xFFFFFFFF),
         "Unusable WAVE file: «4294967295» samples per second are too many."},
        {"nodata.wav", patched(36, "fact"),
         "Unusable WAVE file: the \"data\" chunk must follow the format chunk."},
        {"longdata.wav", patched32(40, 201),
         "Unusable WAVE file: the data chunk claims «201» bytes, the file holds «200»."},
        {"hugedata.wav", patched32(40, 0xFFFFFFF0),
         "Unusable WAVE file: the data chunk claims «4294967280» bytes, the file holds «200»."},
        {"noise.ogg", std::string(5000, 'x'),
         "Unusable Ogg Vorbis file: the decoder refused it «error -132»."},
        {"empty.ogg", "", "Unusable Ogg Vorbis file: the decoder refused it «error -132»."},
        {"wave.ogg", wave, "Unusable Ogg Vorbis file: the decoder refused it «error -132»."},
    };
    for (const Case& example : cases)
    {
        SCOPED_TRACE(example.path);
        // Each case writes its own file and opens it in a fresh reader.
        WriteFile(example.path, example.bytes);
        SoundParcer reader(&files);
        EXPECT_EQ(Utf8(RaisedMessage([&] { reader.OpenPath(Strings::FromUtf8(example.path)); })),
                  example.message);
        // A refused file leaves the reader closed.
        EXPECT_FALSE(reader.IsOpen());
    }
}

} // namespace
} // namespace Korvane::Tests
