/*
 * Builds the inputs and checks that the audio tests share: sine samples converted to 8- or 16-bit
 * PCM, wrapped in a 44-byte WAVE header or encoded to Ogg Vorbis with libvorbisenc, a Goertzel
 * power measure, a polling wait, and a catcher for the engine's thrown pointers. AudioFilesTest
 * moves the process into a fresh temporary folder for each test, so files written with relative
 * paths land there, and moves back out before deleting the folder. OpenALTest adds an audio
 * manager to that fixture, opening it after the folder exists and shutting it down before the
 * folder goes.
 */
#include "AudioTestSupport.h"

#include "core/collections/KeyValues.h"
#include "core/strings/String.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

namespace Korvane::Tests
{

std::vector<float> Sine(int channels, int rate, double seconds, double frequency, float amplitude)
{
    const double pi = std::acos(-1.0);
    // Frames are rounded to the nearest whole one: 0.5 s at 22050 Hz gives 11025 frames, and the
    // vector holds that many frames times channels floats.
    std::size_t frames = std::size_t(std::llround(seconds * rate));
    std::vector<float> samples(frames * std::size_t(channels));
    for (std::size_t frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            samples[frame * std::size_t(channels) + std::size_t(channel)] =
                float(amplitude *
                      std::sin(2 * pi * frequency * (channel + 2) / 2 * double(frame) / rate));
    return samples;
}

std::string Pcm16(const std::vector<float>& samples)
{
    std::string bytes;
    for (float sample : samples)
    {
        // Scales by 32767 and rounds, so 0.5 gives 16383.5, which rounds to 16384 and is written
        // low byte first as 0x00, 0x40.
        auto value = std::int16_t(std::lround(sample * 32767.0f));
        bytes += char(value & 0xFF);
        bytes += char((value >> 8) & 0xFF);
    }
    return bytes;
}

std::string Pcm8(const std::vector<float>& samples)
{
    std::string bytes;
    for (float sample : samples)
        bytes += char(std::uint8_t(std::lround(128.0f + sample * 127.0f)));
    return bytes;
}

void Put16(std::string& bytes, std::size_t at, std::uint16_t value)
{
    // Overwrites bytes that already exist in little-endian order, and the string is never grown,
    // so at + 1 must lie inside it.
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    // Writes four bytes, least significant first, over bytes[at] to bytes[at + 3].
    for (int index = 0; index < 4; ++index)
        bytes[at + std::size_t(index)] = char((value >> (8 * index)) & 0xFF);
}

std::int16_t Sample16(const std::uint8_t* bytes, std::size_t index)
{
    // Reads little-endian, and the cast turns values of 0x8000 and up negative, so the bytes 0x00,
    // 0xC0 give -16384.
    return std::int16_t(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

double Energy(const std::vector<std::int16_t>& samples, int channel, std::size_t first,
              std::size_t count, double frequency, int rate)
{
    // Goertzel: each sample enters s = x + coefficient·s1 − s2, and after the last frame the power
    // is s1² + s2² − coefficient·s1·s2. The result grows with count and amplitude, so it only
    // means something when compared with another frequency over the same frames.
    const double coefficient = 2 * std::cos(2 * std::acos(-1.0) * frequency / rate);
    double previous = 0, beforePrevious = 0;
    for (std::size_t frame = first; frame < first + count; ++frame)
    {
        // The index frame * 2 + channel assumes two interleaved channels, and frames first through
        // first + count - 1 must exist.
        double current =
            samples[frame * 2 + std::size_t(channel)] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    return previous * previous + beforePrevious * beforePrevious -
           coefficient * previous * beforePrevious;
}

std::string WaveFile(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate,
                     const std::string& data)
{
    // The header starts as 44 zero bytes and each field is overwritten at its fixed offset, so
    // every offset below must match the canonical layout.
    std::string header(44, '\0');
    header.replace(0, 4, "RIFF");
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data.
    Put32(header, 4, std::uint32_t(36 + data.size()));
    header.replace(8, 8, "WAVEfmt ");
    Put32(header, 16, 16);
    Put16(header, 20, 1);
    Put16(header, 22, channels);
    Put32(header, 24, rate);
    // Byte rate and block align follow from the format: 2 channels of 16 bits at 22050 Hz give
    // 88200 bytes per second and 4 bytes per frame.
    Put32(header, 28, rate * channels * (bits / 8));
    Put16(header, 32, std::uint16_t(channels * (bits / 8)));
    Put16(header, 34, bits);
    header.replace(36, 4, "data");
    Put32(header, 40, std::uint32_t(data.size()));
    return header + data;
}

namespace
{

void AppendPage(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), std::size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), std::size_t(page.body_len));
}

} // namespace

std::string OggFile(int channels, int rate, const std::vector<float>& samples, float quality)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // When the encoder refuses the combination of channels, rate and quality, the function throws
    // before any page is made.
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0)
        throw std::runtime_error("vorbis_encode_init_vbr refused the format");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 20240501);

    std::string out;
    ogg_packet header, commentHeader, codeHeader;
    // The three header packets go in first, and the flush forces them onto pages of their own, so
    // the first audio packet starts a new page.
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    // drain moves every block the encoder has finished through analysis and bitrate management
    // into the stream, appending only full pages; partial pages wait for the final flush.
    auto drain = [&]
    {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    AppendPage(out, page);
            }
        }
    };
    // Input goes in blocks of 1024 frames, split into the encoder's per-channel planes; this
    // division drops any trailing partial frame in samples.
    std::size_t frames = samples.size() / std::size_t(channels);
    for (std::size_t start = 0; start < frames; start += 1024)
    {
        std::size_t count = std::min<std::size_t>(1024, frames - start);
        float** planes = vorbis_analysis_buffer(&dsp, int(count));
        for (std::size_t frame = 0; frame < count; ++frame)
            for (int channel = 0; channel < channels; ++channel)
                planes[channel][frame] =
                    samples[(start + frame) * std::size_t(channels) + std::size_t(channel)];
        vorbis_analysis_wrote(&dsp, int(count));
        drain();
    }
    // Writing zero frames marks the end of the stream, so the last drain returns the final packets
    // and the flush emits the last, partly filled page.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    // The condition is checked before the deadline, so it runs at least once even with a zero
    // timeout; polling every 2 ms keeps the wait short once it turns true.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string Utf8(std::u16string_view text)
{
    return Strings::ToUtf8(text);
}

std::u16string RaisedMessage(const std::function<void()>& action)
{
    // The engine throws heap pointers, so each catch takes ownership and deletes the object; any
    // other thrown type passes on to the caller.
    try
    {
        action();
    }
    catch (Debug::Exception* raised)
    {
        std::unique_ptr<Debug::Exception> owned(raised);
        // The return value is built from the message before owned is destroyed, so the exception
        // is still alive when it is read.
        return raised->GetMessage();
    }
    catch (Strings::WString* assertion)
    {
        std::unique_ptr<Strings::WString> owned(assertion);
        ADD_FAILURE() << "assertion instead of an exception: " << Utf8(assertion->GetView());
        return {};
    }
    // ADD_FAILURE does not stop the test, so the caller still gets an empty message to compare.
    ADD_FAILURE() << "no exception was raised";
    return {};
}

void AudioFilesTest::SetUp()
{
    previous = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvelle-audio-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the folder's real name; on
    // failure the assertion returns before the working folder changes.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
    std::filesystem::current_path(scratch);
}

void AudioFilesTest::TearDown()
{
    // Leaving the scratch folder first means it is no longer the working folder when it is
    // removed, and removal errors are ignored so teardown does not throw.
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

void AudioFilesTest::WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::path target(path);
    // Relative paths land in the scratch folder because SetUp made it the working folder, and
    // missing parent folders are created first.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace Korvane::Tests

#include <AL/al.h>

namespace Korvane::Tests
{

void OpenALTest::SetUp()
{
    // The scratch folder exists before the manager starts, and a fatal assertion here makes gtest
    // skip the test body.
    AudioFilesTest::SetUp();
    Collections::KeyValues settings("Audio");
    audio.Initialise(&settings);
    ASSERT_TRUE(audio.HasSound()) << "OpenAL Soft opened no device";
}

void OpenALTest::TearDown()
{
    // The manager shuts down while the scratch folder still exists, before the base fixture leaves
    // it and removes it.
    audio.Shutdown();
    AudioFilesTest::TearDown();
}

int OpenALTest::BufferValue(std::uint32_t buffer, int parameter)
{
    // The value stays -1 if the query fails; alGetError also clears the error state, so a failure
    // here cannot leak into the next check.
    ALint value = -1;
    alGetBufferi(buffer, parameter, &value);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    return value;
}

} // namespace Korvane::Tests
