#pragma once
// Shared pieces of the audio tests: the OpenAL Soft configuration the test process was
// started with, sound files made in memory (canonical WAVE, Ogg Vorbis encoded with
// libvorbisenc), a scratch working folder with its file manager, and checks on the
// engine's thrown exceptions.

#include "core/debug/Exception.h"
#include "io/VirtualFileMan.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Korvane::Tests
{

// Chosen on the test program's command line and written to an alsoft.conf that
// ALSOFT_CONF names before OpenAL is first used.
struct OpenALConfiguration
{
    std::string backend = "null"; // "null" or "wave"
    int sources = 1024;           // OpenAL Soft's source limit per context
    std::string waveFile;         // the wave back end's output file
};
const OpenALConfiguration& Configuration();

// Interleaved samples in [-1, 1]: a sine per channel, channel c at frequency × (c + 2) / 2
// (440 Hz gives 440, 660, 880 ...), so channels can be told apart in the output.
std::vector<float> Sine(int channels, int rate, double seconds, double frequency, float amplitude);
std::string Pcm16(const std::vector<float>& samples);
std::string Pcm8(const std::vector<float>& samples);
// The power of one frequency in `count` frames of one channel of interleaved 16-bit
// stereo at `rate` frames per second (Goertzel).
double Energy(const std::vector<std::int16_t>& samples, int channel, std::size_t first,
              std::size_t count, double frequency, int rate = 44100);
// A canonical 44-byte-header PCM WAVE file around `data`.
std::string WaveFile(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate,
                     const std::string& data);
// An Ogg Vorbis file of the samples.
std::string OggFile(int channels, int rate, const std::vector<float>& samples,
                    float quality = 0.4f);

void Put16(std::string& bytes, std::size_t at, std::uint16_t value);
void Put32(std::string& bytes, std::size_t at, std::uint32_t value);
std::int16_t Sample16(const std::uint8_t* bytes, std::size_t index);

// Waits up to `timeout` for `condition` (OpenAL mixes on its own thread, in real time).
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

// The message of the engine exception `action` raises (the outermost one), or a test
// failure and "" when it raises none. Assertions fail the test with their text.
std::u16string RaisedMessage(const std::function<void()>& action);
std::string Utf8(std::u16string_view text);

// A fresh working folder per test, with a file manager working in it.
class AudioFilesTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void WriteFile(const std::string& path, const std::string& bytes);

    Core::VirtualFileMan files;
    std::filesystem::path previous;
    std::filesystem::path scratch;
};

} // namespace Korvane::Tests

#include "platform/audio/AudioManager.h"

namespace Korvane::Tests
{

// A scratch folder and an audio manager opened on the configured OpenAL Soft device.
class OpenALTest : public AudioFilesTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The OpenAL buffer's AL_SIZE, AL_BITS, AL_CHANNELS or AL_FREQUENCY.
    static int BufferValue(std::uint32_t buffer, int parameter);

    Audio::AudioManager audio;
};

} // namespace Korvane::Tests
