// A streamed Ogg Vorbis sound played through OpenAL Soft from start to end, the way
// sound players stream: a resident first third of a second, then half-second chunks
// cut from a clone of its reader, at most two pending, played ones released by size.
// With the null back end this checks the accounting; with the wave-file back end the
// mixed output is read back and checked for the sound's length and its two channels.

#include "AudioTestSupport.h"
#include "platform/audio/Buffer.h"
#include "platform/audio/Source.h"

#include <AL/al.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace Korvane::Tests
{
namespace
{

using Audio::Buffer;
using Audio::IBuffer;

constexpr int Rate = 44100;
constexpr double Seconds = 1.5;

struct Streamed
{
    std::int32_t total = 0;
    std::int32_t released = 0;
    std::int32_t restarts = 0;
    int chunks = 0;
};

Streamed StreamSound(Audio::AudioManager& audio, Core::VirtualFileMan& files, const char16_t* path)
{
    Streamed result;
    Buffer resident(&files);
    resident.Open(path);
    result.total = resident.GetTotalBytes();
    std::int32_t byteRate = resident.GetByteRate();
    resident.Fill(byteRate / 3, false);

    auto source = audio.CreateSource();
    source->Queue(&resident, false);
    source->Restart();
    std::unique_ptr<IBuffer> chunk;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        IBuffer& reader = chunk ? *chunk : static_cast<IBuffer&>(resident);
        std::int32_t left = reader.GetRemainingBytes();
        if (left > 0 && source->PendingBuffers() < 2)
        {
            std::int32_t size = left < byteRate / 4 + byteRate / 2 ? left : byteRate / 2;
            if (chunk)
                chunk->Fill(size, false);
            else
                chunk = resident.TakeChunk(size, true);
            source->Queue(chunk.get(), true);
            ++result.chunks;
        }
        result.released += source->ReleaseProcessed();
        if (left == 0 && source->GetQueuedCount() == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    result.restarts = source->GetRestarts();
    source.reset();
    ALuint name = resident.GetALBuffer();
    alDeleteBuffers(1, &name);
    return result;
}

class StreamingTest : public OpenALTest
{
protected:
    void SetUp() override
    {
        OpenALTest::SetUp();
        WriteFile("data/music.ogg", OggFile(2, Rate, Sine(2, Rate, Seconds, 440, 0.5f)));
    }
};

TEST_F(StreamingTest, AStreamedSoundIsReleasedByteForByteWithoutRestarts)
{
    Streamed streamed = StreamSound(audio, files, u"./data/music.ogg");
    EXPECT_EQ(streamed.total, int(Rate * Seconds) * 4);
    EXPECT_EQ(streamed.released, streamed.total);
    EXPECT_EQ(streamed.restarts, 0);
    EXPECT_EQ(streamed.chunks, 2); // 0.33 s resident, 0.5 s, then the last 0.67 s at once
    EXPECT_EQ(audio.GetSourcesInUse(), 0);
}

using WaveOutputTest = StreamingTest;

TEST_F(WaveOutputTest, AStreamedSoundReachesTheOutputWithItsLengthAndChannels)
{
    if (Configuration().backend != "wave")
        GTEST_SKIP() << "needs OpenAL Soft's wave-file back end";
    Streamed streamed = StreamSound(audio, files, u"./data/music.ogg");
    EXPECT_EQ(streamed.restarts, 0);
    EXPECT_EQ(streamed.released, streamed.total);
    audio.Shutdown(); // the back end completes the file's header when the device closes

    std::ifstream in(Configuration().waveFile, std::ios::binary);
    std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(output.size(), 44u);
    ASSERT_EQ(output.substr(0, 4), "RIFF");
    std::size_t fmt = output.find("fmt ");
    ASSERT_NE(fmt, std::string::npos);
    auto at16 = [&](std::size_t at)
    { return std::uint16_t(std::uint8_t(output[at]) | std::uint8_t(output[at + 1]) << 8); };
    ASSERT_EQ(at16(fmt + 8 + 2), 2) << "stereo output";
    ASSERT_EQ(at16(fmt + 8 + 14), 16) << "16-bit output";
    std::size_t data = output.find("data", fmt);
    ASSERT_NE(data, std::string::npos);
    std::vector<std::int16_t> samples((output.size() - data - 8) / 2);
    std::memcpy(samples.data(), output.data() + data + 8, samples.size() * 2);

    // Where the output is not silent: the whole sound, without gaps or repeats.
    std::size_t frames = samples.size() / 2;
    auto loud = [&](std::size_t frame)
    { return std::abs(samples[2 * frame]) > 500 || std::abs(samples[2 * frame + 1]) > 500; };
    std::size_t first = 0;
    while (first < frames && !loud(first))
        ++first;
    ASSERT_LT(first, frames) << "the output is silent";
    std::size_t last = frames - 1;
    while (!loud(last))
        --last;
    double heard = double(last - first + 1) / Rate;
    EXPECT_NEAR(heard, Seconds, 0.02);
    std::size_t quiet = 0;
    for (std::size_t frame = first; frame <= last; ++frame)
        quiet = loud(frame) ? 0 : quiet + 1;
    EXPECT_LT(quiet, 10u);

    // Left carries the 440 Hz tone, right the 660 Hz one, in every half second.
    for (std::size_t start = first; start + Rate / 2 <= last; start += Rate / 2)
    {
        SCOPED_TRACE(testing::Message() << "from " << double(start - first) / Rate << " s");
        EXPECT_GT(Energy(samples, 0, start, Rate / 4, 440),
                  4 * Energy(samples, 0, start, Rate / 4, 660));
        EXPECT_GT(Energy(samples, 1, start, Rate / 4, 660),
                  4 * Energy(samples, 1, start, Rate / 4, 440));
    }
}

} // namespace
} // namespace Korvane::Tests
