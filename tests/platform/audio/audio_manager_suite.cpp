// The audio manager: the source limit it measures, the limit it enforces, and a run
// without any sound device.

#include "AudioTestSupport.h"
#include "core/collections/KeyValues.h"
#include "platform/audio/Buffer.h"
#include "platform/audio/Source.h"

#include <AL/al.h>

namespace Korvane::Tests
{
namespace
{

using Audio::AudioManager;
using Audio::Source;

using AudioManagerTest = OpenALTest;

TEST_F(AudioManagerTest, ProbeFindsTheDeviceLimitAndFreesEveryProbeSource)
{
    // The probe can only report the limit OpenAL Soft was configured with, so this check runs only
    // under the 1024 setting.
    if (Configuration().sources != 1024)
        GTEST_SKIP() << "needs OpenAL Soft configured for 1024 sources";
    EXPECT_EQ(audio.GetSourceLimit(), 1024);
    EXPECT_EQ(audio.GetSourcesInUse(), 0);
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE);

    // Every one of the device's sources can be handed out: the probe kept none.
    std::vector<std::unique_ptr<Source>> sources;
    // If the probe had left any source allocated, one of these 1024 creations would fail against
    // the device limit.
    for (int index = 0; index < 1024; ++index)
        sources.push_back(audio.CreateSource());
    EXPECT_EQ(audio.GetSourcesInUse(), 1024);
    EXPECT_EQ(Utf8(RaisedMessage([&] { audio.CreateSource(); })),
              "Requested Audio source, but maximum was reached «1024");
    // The refused creation does not count as in use, so the count stays at 1024.
    EXPECT_EQ(audio.GetSourcesInUse(), 1024);
    // Destroying each Source gives back its slot, which brings the count to zero.
    sources.clear();
    EXPECT_EQ(audio.GetSourcesInUse(), 0);
}

using AudioManagerLimitTest = OpenALTest;

TEST_F(AudioManagerLimitTest, TheSourceAfterTheLimitIsRefusedUntilOneIsDestroyed)
{
    if (Configuration().sources != 3)
        GTEST_SKIP() << "needs OpenAL Soft configured for 3 sources";
    EXPECT_EQ(audio.GetSourceLimit(), 3);
    std::vector<std::unique_ptr<Source>> sources;
    for (int index = 0; index < 3; ++index)
        sources.push_back(audio.CreateSource());
    EXPECT_EQ(Utf8(RaisedMessage([&] { audio.CreateSource(); })),
              "Requested Audio source, but maximum was reached «3");
    EXPECT_EQ(audio.GetSourcesInUse(), 3);
    // Erasing the middle source frees one slot, so the next creation succeeds and gets a non-zero
    // OpenAL name.
    sources.erase(sources.begin() + 1);
    EXPECT_EQ(audio.GetSourcesInUse(), 2);
    sources.push_back(audio.CreateSource());
    EXPECT_NE(sources.back()->GetALSource(), 0u);
    EXPECT_EQ(audio.GetSourcesInUse(), 3);
}

using SilentAudioTest = AudioFilesTest;

TEST_F(SilentAudioTest, WithoutASoundDeviceTheGameRunsSilently)
{
    // The Ogg file is written first so the Buffer below has a sound to read without any device.
    WriteFile("music.ogg", OggFile(2, 22050, Sine(2, 22050, 0.5, 440, 0.5f)));
    Collections::KeyValues settings("Audio");
    settings.SetString("DeviceName", "No such sound device");
    AudioManager audio;
    // Only Initialise runs while stderr is captured, so the report must be exactly that one line.
    testing::internal::CaptureStderr();
    audio.Initialise(&settings);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(report, "Audio: no sound device could be opened (\"No such sound device\"); the "
                      "game runs without sound.\n");
    EXPECT_FALSE(audio.HasSound());
    EXPECT_EQ(audio.GetSourceLimit(), 0);
    // With no device the limit is zero, so every creation is refused.
    EXPECT_EQ(Utf8(RaisedMessage([&] { audio.CreateSource(); })),
              "Requested Audio source, but maximum was reached «0");
    EXPECT_EQ(audio.GetSourcesInUse(), 0);

    // Sounds still load and stream: the reader moves on, nothing is uploaded.
    Audio::Buffer buffer(&files);
    buffer.Open(u"music.ogg");
    std::int32_t total = buffer.GetTotalBytes();
    buffer.Fill(buffer.GetByteRate() / 3, false);
    EXPECT_EQ(buffer.GetALBuffer(), 0u);
    auto chunk = buffer.TakeChunk(buffer.GetByteRate() / 2, true);
    // At 22050 Hz, stereo, 16 bits the byte rate is 88200, so the fill reads 29400 bytes (22050 *
    // 4 / 3) and the chunk 44100 (22050 * 2); both are subtracted from the total.
    EXPECT_EQ(chunk->GetRemainingBytes(), total - 22050 * 4 / 3 - 22050 * 2);
    audio.Shutdown();
}

TEST(AudioManagerSettingsTest, KeepsItsOwnCopyOfTheSettings)
{
    auto settings = std::make_unique<Collections::KeyValues>("Audio");
    settings->SetString("DeviceName", "First");
    AudioManager audio;
    audio.SetSettings(settings.get());
    // The original settings are destroyed before they are read back, so the manager must hold its
    // own copy.
    settings.reset();
    ASSERT_NE(audio.GetSettings(), nullptr);
    EXPECT_STREQ(audio.GetSettings()->StringOf("DeviceName", nullptr), "First");
    // Handing the manager its own settings must leave them intact.
    audio.SetSettings(audio.GetSettings());
    EXPECT_STREQ(audio.GetSettings()->StringOf("DeviceName", nullptr), "First");
}

} // namespace
} // namespace Korvane::Tests
