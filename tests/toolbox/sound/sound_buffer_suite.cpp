// Sound buffers as shared resources: one per path, a resident first third of a second
// with the reader just after it, the length of the whole sound, and failures that name
// the file.

#include "SoundTestSupport.h"
#include "platform/audio/IBuffer.h"

namespace Korvane::Tests
{
namespace
{

using SoundBufferTest = SoundTest;

// One path looked up twice, through the Sound helper and straight from the manager, gives one
// shared buffer with two references that streams a two-second tone.
TEST_F(SoundBufferTest, OnePathIsOneSharedResourceWithAResidentThirdOfASecond)
{
    WriteTone("data/tone.wav", 2.0);
    SoundBuffer* first = Sound(u"./data/tone.wav");
    SoundBuffer* second = resources->GetSoundBuffer(u"./data/tone.wav", true);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetRefCount(), 2);
    ASSERT_TRUE(first->IsLoaded());
    EXPECT_TRUE(first->IsStreamed());
    EXPECT_FLOAT_EQ(first->GetLength(), 2.0f);

    Audio::IBuffer* resident = first->GetBuffer();
    ASSERT_NE(resident, nullptr);
    EXPECT_NE(resident->GetALBuffer(), 0u);
    const std::int32_t byteRate = 16000; // 8000 Hz, mono, 16 bits
    EXPECT_EQ(resident->GetByteRate(), byteRate);
    // A third of 16000 bytes per second is 16000 / 3 = 5333, an odd count; minus 1 that is 5332
    // bytes, 2666 whole two-byte frames.
    EXPECT_EQ(resident->GetTotalBytes() - resident->GetRemainingBytes(), byteRate / 3 - 1)
        << "a third of a second, in whole frames";

    first->Release();
    Frame();
    // After the first release and a frame the resource is still counted, because the second
    // reference holds it.
    EXPECT_EQ(resources->GetResourceCount(), 1) << "the other holder keeps it";
    second->Release();
}

TEST_F(SoundBufferTest, ASoundShorterThanAThirdIsResidentWhole)
{
    WriteTone("data/tick.wav", 0.1);
    SoundBuffer* sound = Sound(u"./data/tick.wav");
    ASSERT_TRUE(sound->IsLoaded());
    // 0.1 s is under a third of a second, so the whole sound is resident and nothing is left to
    // stream.
    EXPECT_EQ(sound->GetBuffer()->GetRemainingBytes(), 0);
    EXPECT_NEAR(sound->GetLength(), 0.1f, 1e-4f);
    sound->Release();
}

TEST_F(SoundBufferTest, AFileThatCannotBeReadFailsTheLoadNamingIt)
{
    WriteFile("data/broken.ogg", "not a sound at all");
    // A path that does not exist and a file whose contents are not audio must both fail the same
    // way.
    for (const char16_t* path : {u"./data/missing.wav", u"./data/broken.ogg"})
    {
        SCOPED_TRACE(Strings::ToUtf8(path));
        SoundBuffer* sound = Sound(path);
        ASSERT_TRUE(sound->HasFailed());
        EXPECT_EQ(resources->GetFailedResource(), nullptr) << "a failed sound does not stop the scene";
        std::string chain = Graphical::Testing::Chain(sound->GetError());
        EXPECT_NE(chain.find("Cannot load sound \u00AB" + Strings::ToUtf8(path) + "\u00BB"),
                  std::string::npos)
            << chain;
        sound->Release();
    }
}

} // namespace
} // namespace Korvane::Tests
