// Buffers filled from sound files: whole-frame uploads, formats, chunks handed on or
// cloned, and the upload error of formats OpenAL cannot play.

#include "AudioTestSupport.h"
#include "platform/audio/Buffer.h"

#include <AL/al.h>

namespace Korvane::Tests
{
namespace
{

using Audio::Buffer;

// Every OpenAL buffer made during a test is recorded in made and deleted in TearDown. This happens
// before the base fixture shuts the audio manager down, because deleting OpenAL buffers needs the
// context to still be open.
class BufferTest : public OpenALTest
{
protected:
    void TearDown() override
    {
        for (ALuint name : made)
            alDeleteBuffers(1, &name);
        OpenALTest::TearDown();
    }

    // The buffer's OpenAL name, deleted when the test ends.
    std::uint32_t Made(const Audio::IBuffer& buffer)
    {
        // Every call records the name, so if the buffer keeps its name across two calls, that name
        // is recorded twice.
        made.push_back(buffer.GetALBuffer());
        return buffer.GetALBuffer();
    }

    std::vector<ALuint> made;
};

TEST_F(BufferTest, FillUploadsWholeFramesOnly)
{
    WriteFile("music.wav", WaveFile(2, 16, 22050, Pcm16(Sine(2, 22050, 0.5, 440, 0.5f))));
    WriteFile("music.ogg", OggFile(2, 22050, Sine(2, 22050, 0.5, 440, 0.5f)));
    for (const char16_t* path : {u"music.wav", u"music.ogg"})
    {
        SCOPED_TRACE(Utf8(path));
        Buffer buffer(&files);
        buffer.Open(path);
        std::int32_t total = buffer.GetTotalBytes();
        // Stereo 16-bit frames are 4 bytes, so 1001 bytes are cut to 1000 (250 frames), and 403
        // below is cut to 400.
        EXPECT_EQ(buffer.Fill(1001, false), &buffer);
        EXPECT_EQ(BufferValue(Made(buffer), AL_SIZE), 1000);
        EXPECT_EQ(buffer.GetRemainingBytes(), total - 1000);
        // Reuse uploads into the same OpenAL buffer.
        std::uint32_t first = buffer.GetALBuffer();
        buffer.Fill(403, true);
        EXPECT_EQ(buffer.GetALBuffer(), first);
        EXPECT_EQ(BufferValue(first, AL_SIZE), 400);
        // With reuse off the fill makes a new OpenAL buffer, and Made records it for deletion.
        buffer.Fill(8, false);
        EXPECT_NE(Made(buffer), first);
        buffer.Close();
        EXPECT_EQ(buffer.GetReader(), nullptr);
    }
}

TEST_F(BufferTest, UploadsInTheReadersFormat)
{
    // Byte rates follow from the format: 11025 × 1 channel × 1 byte = 11025, and 22050 × 2
    // channels × 2 bytes = 88200.
    WriteFile("click.wav", WaveFile(1, 8, 11025, Pcm8(Sine(1, 11025, 0.1, 440, 0.5f))));
    WriteFile("music.ogg", OggFile(2, 22050, Sine(2, 22050, 0.2, 440, 0.5f)));
    struct Case
    {
        const char16_t* path;
        int channels, bits, rate, byteRate;
    };
    for (const Case& example :
         {Case{u"click.wav", 1, 8, 11025, 11025}, Case{u"music.ogg", 2, 16, 22050, 88200}})
    {
        SCOPED_TRACE(Utf8(example.path));
        Buffer buffer(&files);
        buffer.Open(example.path);
        EXPECT_EQ(buffer.GetByteRate(), example.byteRate);
        // Filling every remaining byte uploads the whole sound and leaves nothing to read.
        buffer.Fill(buffer.GetRemainingBytes(), false);
        std::uint32_t name = Made(buffer);
        EXPECT_EQ(BufferValue(name, AL_CHANNELS), example.channels);
        EXPECT_EQ(BufferValue(name, AL_BITS), example.bits);
        EXPECT_EQ(BufferValue(name, AL_FREQUENCY), example.rate);
        EXPECT_EQ(buffer.GetRemainingBytes(), 0);
    }
}

TEST_F(BufferTest, TakeChunkClonesOrHandsOnTheReader)
{
    WriteFile("music.ogg", OggFile(2, 22050, Sine(2, 22050, 1.0, 440, 0.5f)));
    Buffer resident(&files);
    resident.Open(u"music.ogg");
    std::int32_t total = resident.GetTotalBytes();
    resident.Fill(8000, false);
    Made(resident);

    // The cloned chunk reads on from the resident buffer's position, bytes 8000 to 12000, while
    // the resident reader stays at 8000.
    auto cloned = resident.TakeChunk(4000, true);
    EXPECT_EQ(BufferValue(Made(*cloned), AL_SIZE), 4000);
    EXPECT_EQ(resident.GetRemainingBytes(), total - 8000);
    EXPECT_EQ(cloned->GetRemainingBytes(), total - 12000);

    // TakeChunkAt reads 2000 bytes from byte 40000 on another clone, again leaving the resident
    // reader where it was.
    auto at = resident.TakeChunkAt(40000, 2000, true);
    Made(*at);
    EXPECT_EQ(at->GetRemainingBytes(), total - 42000);
    EXPECT_EQ(resident.GetRemainingBytes(), total - 8000);

    // Without cloning, the reader moves to the chunk: the resident buffer then has none and
    // reports zero remaining.
    auto handedOn = resident.TakeChunk(4000, false);
    Made(*handedOn);
    EXPECT_EQ(resident.GetReader(), nullptr);
    EXPECT_EQ(resident.GetRemainingBytes(), 0);
    EXPECT_EQ(handedOn->GetRemainingBytes(), total - 12000);
    // FillAt seeks the handed-on reader back to byte 0 and reads 4000 bytes, leaving total - 4000.
    handedOn->FillAt(0, 4000, false);
    Made(*handedOn);
    EXPECT_EQ(handedOn->GetRemainingBytes(), total - 4000);
}

TEST_F(BufferTest, SoundsOfMoreThanTwoChannelsFailAtTheUpload)
{
    // Six 16-bit channels make 12-byte frames, so 1200 bytes are 100 frames; opening the file
    // succeeds and only the upload fails.
    WriteFile("surround.wav", WaveFile(6, 16, 22050, std::string(1200, '\0')));
    Buffer buffer(&files);
    buffer.Open(u"surround.wav");
    EXPECT_EQ(Utf8(RaisedMessage([&] { buffer.Fill(1200, false); })),
              "OpenAL failed «Error code: 40962»"); // AL_INVALID_ENUM
    // Whatever name the failed upload left behind is recorded for deletion.
    Made(buffer);
}

} // namespace
} // namespace Korvane::Tests
