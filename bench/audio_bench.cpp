// Sound decoding and streaming costs.
//
// - OggDecode/SoundParcer: the engine's Ogg Vorbis reader decoding a one-minute stereo
//   music track (44.1 kHz) in half-second reads; OggDecode/oggdec: the same file
//   decoded by vorbis-tools' oggdec (a process per run, output discarded). Both report
//   seconds of audio decoded per second.
// - StreamChunk: one half-second chunk as a sound player cuts it while streaming:
//   decode plus upload into an OpenAL buffer.
// - StreamMusic: the track streamed in real time through an OpenAL source the way a
//   sound player does (two half-second chunks ahead, a check every 16 ms), over 10 s;
//   reports the process's CPU time (decoding, uploads and OpenAL Soft's mixing on the
//   null back end) as a percentage of one core.
//
// The track is generated (chords of sines with a little noise) and encoded once with
// oggenc into a temporary folder that becomes the working folder.

#include "core/collections/KeyValues.h"
#include "io/VirtualFileMan.h"
#include "platform/audio/AudioManager.h"
#include "platform/audio/Buffer.h"
#include "platform/audio/SoundParcer.h"
#include "platform/audio/Source.h"

#include <AL/al.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace
{

using namespace Korvane;

constexpr int Rate = 44100;
constexpr int TrackSeconds = 60;

struct Track
{
    std::filesystem::path folder;
    bool ready = false;
};

void WriteLittleEndian(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int index = 0; index < bytes; ++index)
        out.put(char((value >> (8 * index)) & 0xFF));
}

// Makes the folder, the track "./music.ogg" and an OpenAL Soft configuration for the
// null back end, once; the folder becomes the working folder.
const Track& GetTrack()
{
    static Track track = []
    {
        Track made;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvelle-audio-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return made;
        made.folder = pattern;
        std::filesystem::current_path(made.folder);
        {
            std::ofstream conf("alsoft.conf");
            conf << "[general]\ndrivers=null\nfrequency=44100\nchannels=stereo\n";
        }
        ::setenv("ALSOFT_CONF", (made.folder / "alsoft.conf").c_str(), 1);

        std::ofstream wave("music.wav", std::ios::binary);
        std::uint32_t frames = Rate * TrackSeconds;
        wave.write("RIFF", 4);
        WriteLittleEndian(wave, 36 + frames * 4, 4);
        wave.write("WAVEfmt ", 8);
        WriteLittleEndian(wave, 16, 4);
        WriteLittleEndian(wave, 1, 2);
        WriteLittleEndian(wave, 2, 2);
        WriteLittleEndian(wave, Rate, 4);
        WriteLittleEndian(wave, Rate * 4, 4);
        WriteLittleEndian(wave, 4, 2);
        WriteLittleEndian(wave, 16, 2);
        wave.write("data", 4);
        WriteLittleEndian(wave, frames * 4, 4);
        const double pi = std::acos(-1.0);
        const double roots[] = {220.0, 246.94, 261.63, 293.66, 329.63, 349.23, 392.0};
        std::uint32_t seed = 7;
        for (std::uint32_t frame = 0; frame < frames; ++frame)
        {
            double time = double(frame) / Rate;
            double root = roots[(frame / (Rate / 2)) % 7];
            double chord = std::sin(2 * pi * root * time) +
                           0.6 * std::sin(2 * pi * root * 1.25 * time) +
                           0.5 * std::sin(2 * pi * root * 1.5 * time);
            for (int channel = 0; channel < 2; ++channel)
            {
                seed = seed * 1103515245u + 12345u;
                double noise = double((seed >> 16) & 0x7FFF) / 32768.0 - 0.5;
                double value = 0.25 * chord * (channel ? 0.8 : 1.0) + 0.05 * noise;
                WriteLittleEndian(wave, std::uint16_t(std::int16_t(std::lround(value * 32767))), 2);
            }
        }
        wave.close();
        made.ready = std::system("oggenc -Q -q 5 -o music.ogg music.wav") == 0;
        return made;
    }();
    return track;
}

void OggDecodeSoundParcer(benchmark::State& state)
{
    if (!GetTrack().ready)
        return state.SkipWithError("the track could not be made (is oggenc installed?)");
    Core::VirtualFileMan files;
    std::unique_ptr<std::uint8_t[]> block;
    for (auto _ : state)
    {
        Audio::SoundParcer reader(&files);
        reader.OpenPath(u"./music.ogg");
        while (reader.GetRemainingBytes() > 0)
            reader.Read(std::min(reader.GetRemainingBytes(), Rate * 2), block);
        benchmark::DoNotOptimize(block.get());
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(TrackSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(OggDecodeSoundParcer)
    ->Name("OggDecode/SoundParcer")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void OggDecodeOggdec(benchmark::State& state)
{
    if (!GetTrack().ready)
        return state.SkipWithError("the track could not be made (is oggenc installed?)");
    for (auto _ : state)
    {
        if (std::system("oggdec -Q --raw -o /dev/null music.ogg") != 0)
            return state.SkipWithError("oggdec failed");
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(TrackSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(OggDecodeOggdec)->Name("OggDecode/oggdec")->Unit(benchmark::kMillisecond)->UseRealTime();

void StreamChunk(benchmark::State& state)
{
    if (!GetTrack().ready)
        return state.SkipWithError("the track could not be made (is oggenc installed?)");
    Core::VirtualFileMan files;
    Audio::AudioManager audio;
    Collections::KeyValues settings("Audio");
    audio.Initialise(&settings);
    Audio::Buffer buffer(&files);
    buffer.Open(u"./music.ogg");
    std::int32_t half = buffer.GetByteRate() / 2;
    buffer.Fill(half, false);
    for (auto _ : state)
    {
        if (buffer.GetRemainingBytes() < half)
        {
            state.PauseTiming();
            buffer.FillAt(0, half, true);
            state.ResumeTiming();
            continue;
        }
        buffer.Fill(half, true);
    }
    ALuint name = buffer.GetALBuffer();
    alDeleteBuffers(1, &name);
    buffer.Close();
    audio.Shutdown();
    state.counters["audio_s_per_s"] =
        benchmark::Counter(0.5, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(StreamChunk)->Unit(benchmark::kMicrosecond);

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void StreamMusic(benchmark::State& state)
{
    if (!GetTrack().ready)
        return state.SkipWithError("the track could not be made (is oggenc installed?)");
    constexpr double StreamedSeconds = 10.0;
    Core::VirtualFileMan files;
    Audio::AudioManager audio;
    Collections::KeyValues settings("Audio");
    audio.Initialise(&settings);
    double cpu = 0, wall = 0;
    std::int32_t restarts = 0;
    for (auto _ : state)
    {
        double cpuStart = ProcessCpuSeconds();
        auto wallStart = std::chrono::steady_clock::now();
        Audio::Buffer resident(&files);
        resident.Open(u"./music.ogg");
        std::int32_t byteRate = resident.GetByteRate();
        resident.Fill(byteRate / 3, false);
        auto source = audio.CreateSource();
        source->Queue(&resident, false);
        source->Restart();
        std::unique_ptr<Audio::IBuffer> chunk;
        std::int32_t released = 0;
        while (released < std::int32_t(byteRate * StreamedSeconds))
        {
            if (source->PendingBuffers() < 2)
            {
                if (chunk)
                    chunk->Fill(byteRate / 2, false);
                else
                    chunk = resident.TakeChunk(byteRate / 2, true);
                source->Queue(chunk.get(), true);
            }
            released += source->ReleaseProcessed();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        restarts += source->GetRestarts();
        source.reset();
        ALuint name = resident.GetALBuffer();
        alDeleteBuffers(1, &name);
        cpu += ProcessCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count());
    }
    audio.Shutdown();
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["restarts"] = restarts;
}
BENCHMARK(StreamMusic)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
