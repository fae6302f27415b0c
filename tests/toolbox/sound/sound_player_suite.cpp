// Sound players on OpenAL Soft's null back end, which consumes queued audio in real
// time: repeats, queues, endless plays, sources borrowed from the pool and handed over
// by priority, a late source joining at the player's clock, and sounds that failed.

#include "SoundTestSupport.h"
#include "platform/audio/IBuffer.h"
#include "platform/audio/Source.h"

#include <cmath>

namespace Korvane::Tests
{
namespace
{

using SoundPlayerTest = SoundTest;

struct PlayCase
{
    const char* name;
    std::vector<double> sounds; // lengths, played in order
    std::int32_t plays;
    double heard; // seconds the player stays active
};

// Each case plays to its end and gives its source back; the player is active exactly as
// long as its sounds and repeats last.
TEST_F(SoundPlayerTest, PlaysRepeatsAndQueuesToTheirEndAndGivesTheSourceBack)
{
    const PlayCase cases[] = {
        {"one play", {0.6}, 1, 0.6},
        {"two plays", {0.5}, 2, 1.0},
        {"two plays of a resident-only tick", {0.2}, 2, 0.4},
        {"a queue of two", {0.4, 0.7}, 1, 1.1},
    };
    for (const PlayCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::vector<SoundBuffer*> sounds;
        for (std::size_t index = 0; index < test.sounds.size(); ++index)
        {
            std::string path = "data/sound" + std::to_string(index) + ".wav";
            WriteTone(path, test.sounds[index]);
            sounds.push_back(Sound(u"./" + Strings::FromUtf8(path)));
        }
        SoundPlayer* player = NewPlayer();
        for (SoundBuffer* sound : sounds)
            player->Enqueue(sound);
        player->Play(test.plays);
        Step(0.0f, {player});
        ASSERT_TRUE(player->HasSource());
        EXPECT_EQ(resources->GetSoundSources()->GetActivePlayers().size(), 1u);

        double active = RunRealTime(
            {player}, [&] { return !player->IsActive(); }, 5.0);
        // Not before the end; a loaded machine may notice the end a little late.
        EXPECT_GT(active, test.heard - 0.08);
        EXPECT_LT(active, test.heard + 0.3);
        Step(0.02f, {player});
        EXPECT_FALSE(player->HasSource()) << "an idle player gives its source back";
        EXPECT_TRUE(resources->GetSoundSources()->HoldsAllSources());
        EXPECT_TRUE(resources->GetSoundSources()->GetActivePlayers().empty());

        DeletePlayer(player);
        for (SoundBuffer* sound : sounds)
            sound->Release();
        Frames([&] { return resources->IsEmpty(); });
    }
}

TEST_F(SoundPlayerTest, AnEndlessPlayKeepsPlayingUntilStopped)
{
    WriteTone("data/loop.wav", 0.3);
    SoundBuffer* sound = Sound(u"./data/loop.wav");
    SoundPlayer* player = NewPlayer();
    player->PlaySound(sound);
    player->Play(-1);
    RunRealTime(
        {player}, [] { return false; }, 1.2);
    EXPECT_TRUE(player->IsActive());
    EXPECT_EQ(player->GetPlaysLeft(), -1);
    ASSERT_TRUE(player->HasSource());
    EXPECT_TRUE(player->GetSource()->IsPlaying());
    EXPECT_EQ(player->GetSource()->GetRestarts(), 0) << "streamed without running dry";

    player->Stop();
    Step(0.02f, {player});
    Step(0.02f, {player});
    EXPECT_FALSE(player->IsActive());
    EXPECT_FALSE(player->HasSource());
    sound->Release();
}

TEST_F(SoundPlayerTest, APlayerHoldsOneReferencePerQueuedSoundUntilReset)
{
    WriteTone("data/a.wav", 0.5);
    SoundBuffer* sound = Sound(u"./data/a.wav");
    SoundPlayer* player = NewPlayer();
    player->Enqueue(sound);
    player->Enqueue(sound);
    player->Enqueue(nullptr);
    EXPECT_EQ(player->GetQueueLength(), 1);
    EXPECT_EQ(sound->GetRefCount(), 3);
    player->PlaySound(nullptr);
    EXPECT_EQ(sound->GetRefCount(), 1);
    EXPECT_EQ(player->GetCurrentSound(), nullptr);
    sound->Release();
}

// A sound whose file is missing is skipped: the next queued sound plays, and the failure
// is told once however many players meet it.
TEST_F(SoundPlayerTest, AFailedSoundIsSkippedAndReportedOnce)
{
    WriteTone("data/good.wav", 0.3);
    SoundBuffer* missing = Sound(u"./data/missing.wav");
    SoundBuffer* good = Sound(u"./data/good.wav");
    ASSERT_TRUE(missing->HasFailed());
    SoundPlayer* first = NewPlayer();
    SoundPlayer* second = NewPlayer();
    testing::internal::CaptureStderr();
    for (SoundPlayer* player : {first, second})
    {
        player->Enqueue(missing);
        player->Enqueue(good);
        player->Play(1);
    }
    Step(0.0f, {first, second});
    std::string told = testing::internal::GetCapturedStderr();
    for (SoundPlayer* player : {first, second})
    {
        EXPECT_TRUE(player->IsPlaying());
        EXPECT_EQ(player->GetCurrentSound(), good);
        EXPECT_TRUE(player->HasSource());
    }
    EXPECT_NE(told.find("missing.wav"), std::string::npos) << told;
    EXPECT_EQ(told.find("Sound skipped"), told.rfind("Sound skipped")) << "told once: " << told;
    EXPECT_EQ(missing->GetRefCount(), 1) << "the players let go of it";
    missing->Release();
    good->Release();
}

// Two sources: the pool lends one. Players compete for it by priority.
using ScarceSourcesTest = SoundTest;

TEST_F(ScarceSourcesTest, TheHigherPriorityPlaysAndARaiseTakesTheSourceOver)
{
    ASSERT_EQ(resources->GetSoundSources()->GetSourceCount(), 1u);
    WriteTone("data/long.wav", 4.0);
    SoundBuffer* sound = Sound(u"./data/long.wav");
    SoundPlayer* high = NewPlayer(2.0f);
    SoundPlayer* low = NewPlayer(1.0f);
    for (SoundPlayer* player : {low, high})
    {
        player->PlaySound(sound);
        player->Play(1);
    }
    Step(0.0f, {low, high});
    EXPECT_TRUE(high->HasSource());
    EXPECT_FALSE(low->HasSource());
    EXPECT_TRUE(low->IsPlaying()) << "a waiting player keeps its clock";

    low->SetPriority(3.0f);
    Step(0.05f, {low, high});
    EXPECT_TRUE(low->HasSource());
    EXPECT_FALSE(high->HasSource());
    EXPECT_EQ(low->GetPriority(), 3.0f);
    auto& active = resources->GetSoundSources()->GetActivePlayers();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0], low);

    // The stopped player gives its source to the one that waits.
    low->Stop();
    Step(0.05f, {low, high});
    EXPECT_FALSE(low->HasSource());
    EXPECT_TRUE(high->HasSource());
    ASSERT_NE(high->GetSource(), nullptr);
    EXPECT_GT(high->GetSource()->GetQueuedCount(), 0) << "it joined in at once";
    sound->Release();
}

struct LateCase
{
    const char* name;
    int channels;
    double length; // of the late sound
    float waited;  // seconds without a source
};

// A player that waited for a source joins in at its clock: one second of audio is cut
// from there, in whole frames, and never past the end of the sound; streaming goes on
// from the end of that second.
TEST_F(ScarceSourcesTest, ALateSourceJoinsAtThePlayersClock)
{
    const LateCase cases[] = {
        {"mono after 1.5 s", 1, 10.0, 1.5f},
        {"stereo, an offset between frames", 2, 10.0, 1.5f},
        {"close to the end", 1, 3.0, 2.8f},
        {"a frame from the end", 2, 3.0, 2.9999f},
    };
    const int rate = 11025;
    for (const LateCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        WriteTone("data/blocker.wav", 4.0);
        WriteTone("data/late.wav", test.length, rate, test.channels);
        SoundBuffer* blocking = Sound(u"./data/blocker.wav");
        SoundBuffer* late = Sound(u"./data/late.wav");
        SoundPlayer* holder = NewPlayer(2.0f);
        SoundPlayer* waiter = NewPlayer(1.0f);
        holder->PlaySound(blocking);
        holder->Play(-1);
        waiter->PlaySound(late);
        waiter->Play(1);
        Step(0.0f, {holder, waiter});
        ASSERT_FALSE(waiter->HasSource());
        Step(test.waited, {waiter});
        EXPECT_FLOAT_EQ(waiter->GetClock(), test.waited);

        holder->Stop();
        Step(0.0f, {holder});
        ASSERT_TRUE(waiter->HasSource());
        Step(0.0f, {waiter});
        ASSERT_GT(waiter->GetSource()->GetQueuedCount(), 0);

        const std::int32_t frameBytes = 2 * test.channels;
        const std::int32_t byteRate = rate * frameBytes;
        std::int32_t total = std::int32_t(test.length * rate) * frameBytes;
        std::int32_t start = std::int32_t(std::lround(double(test.waited) * byteRate));
        start -= start % frameBytes;
        const std::int32_t halfSecond = byteRate / 2 - byteRate / 2 % frameBytes;
        if (start + byteRate + halfSecond <= total)
        {
            // The second from the clock, then the next half second already queued.
            Audio::IBuffer* chunk = waiter->GetChunk();
            ASSERT_NE(chunk, nullptr);
            EXPECT_EQ(chunk->GetTotalBytes() - chunk->GetRemainingBytes(),
                      start + byteRate + halfSecond);
            EXPECT_EQ(waiter->GetSource()->GetQueuedCount(), 2);
        }
        else
        {
            // What was left is queued, and the sound ends on time.
            EXPECT_EQ(waiter->GetChunk(), nullptr);
            double rest = RunRealTime(
                {waiter}, [&] { return !waiter->IsActive(); }, 3.0);
            EXPECT_LT(rest, test.length - test.waited + 0.3);
        }

        DeletePlayer(holder);
        DeletePlayer(waiter);
        blocking->Release();
        late->Release();
        Frames([&] { return resources->IsEmpty(); });
    }
}

} // namespace
} // namespace Korvane::Tests
