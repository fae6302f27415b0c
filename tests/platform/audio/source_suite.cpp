// Sources: starting, restarting after running dry, the accounting of queued and
// released buffers while OpenAL Soft plays them (the null back end mixes in real
// time), the cached gain and pitch, and OpenAL's errors.

#include "AudioTestSupport.h"
#include "platform/audio/Buffer.h"
#include "platform/audio/Source.h"

#include <AL/al.h>

namespace Korvane::Tests
{
namespace
{

using Audio::Buffer;
using Audio::Source;

constexpr int Rate = 22050;
// 22050 / 10 = 2205 samples, at 2 bytes per 16-bit mono sample, gives 4410 bytes; ReleaseProcessed
// counts come in multiples of this when every chunk has this size.
constexpr std::int32_t TenthOfASecond = Rate / 10 * 2; // bytes of 16-bit mono

class SourceTest : public OpenALTest
{
protected:
    void SetUp() override
    {
        OpenALTest::SetUp();
        // The stereo file is used only by the error case, where a stereo buffer is queued behind a
        // mono one; both files use the same rate.
        WriteFile("tone.wav", WaveFile(1, 16, Rate, Pcm16(Sine(1, Rate, 2.0, 440, 0.5f))));
        WriteFile("stereo.wav", WaveFile(2, 16, Rate, Pcm16(Sine(2, Rate, 0.2, 440, 0.5f))));
    }

    // A buffer holding `bytes` of the tone (or of another file), kept for the test's life.
    Buffer& Chunk(std::int32_t bytes, const char16_t* path = u"tone.wav")
    {
        // Each Buffer lives on the heap, so the reference handed back stays valid when the vector
        // grows. The buffers go with the fixture, after the sources, which are locals of the test
        // body.
        chunks.push_back(std::make_unique<Buffer>(&files));
        chunks.back()->Open(path);
        chunks.back()->Fill(bytes, false);
        return *chunks.back();
    }

    // Tells whether an OpenAL buffer name is still live, which is how the cases see whether a
    // source deleted a buffer it was given ownership of.
    static bool Exists(const Buffer& buffer) { return alIsBuffer(buffer.GetALBuffer()) == AL_TRUE; }

    std::vector<std::unique_ptr<Buffer>> chunks;
};

// Play on an empty source only records the request; the first Queue turns it into real playback
// and counts as one restart.
TEST_F(SourceTest, PlayWithNothingPendingStartsAtTheNextQueue)
{
    auto source = audio.CreateSource();
    source->Play();
    EXPECT_TRUE(source->IsPlayRequested());
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->GetRestarts(), 0);

    // Half a second (22050 bytes) is long enough that the null back end is still mixing it when
    // IsPlaying is checked right after.
    source->Queue(&Chunk(TenthOfASecond * 5), true);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->GetRestarts(), 1);
    EXPECT_EQ(source->PendingBuffers(), 1);
}

TEST_F(SourceTest, QueuedAndReleasedBuffersAreCountedWhilePlaying)
{
    auto source = audio.CreateSource();
    Buffer& resident = Chunk(TenthOfASecond);
    Buffer& second = Chunk(TenthOfASecond);
    Buffer& third = Chunk(TenthOfASecond);
    // The second argument hands over ownership: the resident buffer must survive its release,
    // while the source deletes the other two.
    source->Queue(&resident, false);
    source->Queue(&second, true);
    source->Queue(&third, true);
    EXPECT_EQ(source->GetQueuedCount(), 3);
    EXPECT_EQ(source->PendingBuffers(), 3);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());

    // The mixer runs in real time, so more than one buffer may have finished by the time of the
    // release; only a whole number of buffers is required. For example, 8820 released bytes means
    // two buffers, which leaves a queued count of 1.
    ASSERT_TRUE(WaitFor([&] { return source->PendingBuffers() <= 2; }));
    std::int32_t released = source->ReleaseProcessed();
    EXPECT_GE(released, TenthOfASecond);
    EXPECT_EQ(released % TenthOfASecond, 0);
    EXPECT_EQ(source->GetQueuedCount(), 3 - released / TenthOfASecond);
    EXPECT_TRUE(Exists(resident)) << "a buffer the source does not own stays";

    // Once the source has stopped, the rest is released, so the two releases together account for
    // all 3 × 4410 = 13230 bytes.
    ASSERT_TRUE(WaitFor([&] { return !source->IsPlaying(); }));
    released += source->ReleaseProcessed();
    EXPECT_EQ(released, 3 * TenthOfASecond);
    EXPECT_EQ(source->GetQueuedCount(), 0);
    // With nothing processed left, a further release returns 0 and counts no buffer twice.
    EXPECT_EQ(source->ReleaseProcessed(), 0);
    EXPECT_FALSE(Exists(second));
    EXPECT_FALSE(Exists(third));
    EXPECT_TRUE(Exists(resident));
    // Play found buffers already queued, so no restart was needed.
    EXPECT_EQ(source->GetRestarts(), 0);
    // The source never owned the resident buffer, so the test deletes it itself.
    ALuint name = resident.GetALBuffer();
    alDeleteBuffers(1, &name);
}

TEST_F(SourceTest, ASourceThatRanDryRestartsWithTheNewBufferOnly)
{
    auto source = audio.CreateSource();
    // 2000 bytes are 1000 samples, about 45 ms at 22050 Hz, so the source runs dry quickly.
    const std::int32_t playedBytes = 2000;
    Buffer& first = Chunk(playedBytes);
    source->Queue(&first, true);
    source->Play();
    ASSERT_TRUE(WaitFor([&] { return !source->IsPlaying(); }));
    // Running dry leaves the play request in place, and the next Queue restarts the source because
    // of it.
    EXPECT_TRUE(source->IsPlayRequested());

    Buffer& next = Chunk(TenthOfASecond * 3);
    source->Queue(&next, true);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->GetRestarts(), 1);
    ALint queued = 0;
    // Asked of OpenAL directly, so this shows the source's real queue and not its bookkeeping.
    alGetSourcei(source->GetALSource(), AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 1) << "the played buffer must not play again";
    // The buffer that played before the restart is counted once, by the next release.
    EXPECT_EQ(source->GetQueuedCount(), 1);
    EXPECT_EQ(source->PendingBuffers(), 1);
    // The release reports exactly the dry buffer's 2000 bytes, and that buffer is deleted because
    // the source owned it.
    EXPECT_EQ(source->ReleaseProcessed(), playedBytes);
    EXPECT_FALSE(Exists(first));

    ASSERT_TRUE(WaitFor([&] { return !source->IsPlaying(); }));
    EXPECT_EQ(source->ReleaseProcessed(), TenthOfASecond * 3);
    EXPECT_EQ(source->GetQueuedCount(), 0);
}

TEST_F(SourceTest, UnqueueAllEmptiesStoppedAndNeverStartedSources)
{
    // Both paths must empty the queue: a source that was stopped while playing, and one whose
    // buffers were never processed.
    for (bool started : {false, true})
    {
        SCOPED_TRACE(started ? "started" : "never started");
        auto source = audio.CreateSource();
        Buffer& first = Chunk(TenthOfASecond * 5);
        Buffer& second = Chunk(TenthOfASecond * 5);
        source->Queue(&first, true);
        source->Queue(&second, true);
        if (started)
            source->Play();
        source->Stop();
        // Stop clears the play request, which is why the refill below is started with Restart.
        EXPECT_FALSE(source->IsPlayRequested());
        source->UnqueueAll();
        EXPECT_EQ(source->GetQueuedCount(), 0);
        EXPECT_EQ(source->PendingBuffers(), 0);
        EXPECT_FALSE(Exists(first));
        EXPECT_FALSE(Exists(second));
        // The emptied source takes a new queue and plays it.
        source->Queue(&Chunk(TenthOfASecond), true);
        source->Restart();
        EXPECT_TRUE(source->IsPlaying());
    }
}

TEST_F(SourceTest, GainAndPitchAreSentOnlyWhenTheyChange)
{
    auto source = audio.CreateSource();
    ALuint name = source->GetALSource();
    auto value = [&](ALenum parameter)
    {
        // Starts at -1 so that a failed read cannot pass for a real gain or pitch.
        ALfloat result = -1;
        alGetSourcef(name, parameter, &result);
        return result;
    };
    source->SetGain(0.5f);
    source->SetPitch(1.5f);
    EXPECT_EQ(value(AL_GAIN), 0.5f);
    EXPECT_EQ(value(AL_PITCH), 1.5f);
    // Changed behind the source's back: an unchanged request is not sent again.
    alSourcef(name, AL_GAIN, 0.25f);
    alSourcef(name, AL_PITCH, 0.75f);
    source->SetGain(0.5f);
    source->SetPitch(1.5f);
    EXPECT_EQ(value(AL_GAIN), 0.25f);
    EXPECT_EQ(value(AL_PITCH), 0.75f);
    // A value that differs from the cached one reaches OpenAL.
    source->SetGain(1.0f);
    source->SetPitch(1.0f);
    EXPECT_EQ(value(AL_GAIN), 1.0f);
    EXPECT_EQ(value(AL_PITCH), 1.0f);
}

TEST_F(SourceTest, OpenALErrorsAreRaisedWithTheirCode)
{
    auto source = audio.CreateSource();
    source->Queue(&Chunk(TenthOfASecond), true);
    // A stereo buffer behind a mono one is refused by OpenAL (AL_INVALID_OPERATION).
    Buffer& stereo = Chunk(400, u"stereo.wav");
    EXPECT_EQ(Utf8(RaisedMessage([&] { source->Queue(&stereo, true); })),
              "OpenAL failed «Error code: 40964»");
    // The refused buffer leaves the counts at the one buffer already queued.
    EXPECT_EQ(source->GetQueuedCount(), 1);
    EXPECT_EQ(source->PendingBuffers(), 1);
    // The source did not take the stereo buffer, so the test deletes it.
    ALuint name = stereo.GetALBuffer();
    alDeleteBuffers(1, &name);
}

TEST_F(SourceTest, DestroyingASourceDeletesWhatItOwnsAndFreesItsSlot)
{
    auto source = audio.CreateSource();
    EXPECT_EQ(audio.GetSourcesInUse(), 1);
    Buffer& resident = Chunk(TenthOfASecond * 5);
    Buffer& owned = Chunk(TenthOfASecond * 5);
    source->Queue(&resident, false);
    source->Queue(&owned, true);
    source->Play();
    ALuint name = source->GetALSource();
    // Destroyed while playing, with one owned buffer and one resident buffer still queued.
    source.reset();
    EXPECT_EQ(audio.GetSourcesInUse(), 0);
    EXPECT_FALSE(alIsSource(name));
    EXPECT_FALSE(Exists(owned));
    EXPECT_TRUE(Exists(resident));
    // The teardown must leave no OpenAL error pending.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    ALuint residentName = resident.GetALBuffer();
    alDeleteBuffers(1, &residentName);
}

} // namespace
} // namespace Korvane::Tests
