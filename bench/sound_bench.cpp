// Sound players at work, the way sound entities drive them once per frame.
//
// - SoundFrame: one frame of 32 playing sounds, 16 of them streamed (20 s Ogg Vorbis
//   tracks, cut into half-second chunks as they play) and 16 resident (0.25 s WAVE
//   loops), each player updated with the real time since the previous frame and a
//   frame every 16 ms. The CPU column is the frame task's CPU time per frame (decoding,
//   uploads and source calls); OpenAL Soft's mixing on the null back end runs on its own
//   thread and is reported apart as mixer_cpu_percent of one core.
// - PlayToFirstQueuedBuffer: from Play on a player of a loaded sound to its resident
//   chunk queued on a source (the player's next update, within the same frame), for a
//   resident sound and for a streamed one (whose first update also clones the reader
//   and cuts the first half-second chunk).
//
// The sounds are generated into a temporary folder that becomes the working folder; the
// streamed ones are encoded with oggenc.

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/strings/String.h"
#include "core/tasks/TaskManager.h"
#include "io/VirtualFileMan.h"
#include "platform/audio/AudioManager.h"
#include "platform/audio/Source.h"
#include "platform/graphics/GraphicalManager.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/sound/SoundBuffer.h"
#include "toolbox/entities/base/sound/SoundPlayer.h"
#include "toolbox/entities/base/sound/SoundSourcePool.h"
#include "toolbox/entities/interfaces/FrameInfo.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Korvane;
using Toolbox::Entities::Base::ResourceMan;
using Toolbox::Entities::Base::SoundBuffer;
using Toolbox::Entities::Base::SoundPlayer;

constexpr int Rate = 44100;
constexpr int StreamedCount = 16;
constexpr int ResidentCount = 16;

void WriteLittleEndian(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int index = 0; index < bytes; ++index)
        out.put(char((value >> (8 * index)) & 0xFF));
}

// A mono 16-bit tone of `seconds`.
void WriteTone(const std::string& path, double seconds, double frequency)
{
    std::ofstream wave(path, std::ios::binary);
    std::uint32_t frames = std::uint32_t(Rate * seconds);
    wave.write("RIFF", 4);
    WriteLittleEndian(wave, 36 + frames * 2, 4);
    wave.write("WAVEfmt ", 8);
    WriteLittleEndian(wave, 16, 4);
    WriteLittleEndian(wave, 1, 2);
    WriteLittleEndian(wave, 1, 2);
    WriteLittleEndian(wave, Rate, 4);
    WriteLittleEndian(wave, Rate * 2, 4);
    WriteLittleEndian(wave, 2, 2);
    WriteLittleEndian(wave, 16, 2);
    wave.write("data", 4);
    WriteLittleEndian(wave, frames * 2, 4);
    for (std::uint32_t frame = 0; frame < frames; ++frame)
    {
        double time = double(frame) / Rate;
        double value = 0.3 * std::sin(2 * M_PI * frequency * time) +
                       0.1 * std::sin(2 * M_PI * 1.5 * frequency * time);
        WriteLittleEndian(wave, std::uint32_t(std::int16_t(value * 32767)) & 0xFFFF, 2);
    }
}

// The folder with the sounds and an OpenAL Soft configuration for the null back end, a
// window and device (SDL's offscreen driver without a display), an audio manager and a
// resource manager whose pool holds its sources.
struct Stage
{
    std::unique_ptr<Core::VirtualFileMan> files;
    std::unique_ptr<Graphical::GraphicalManager> graphics;
    std::unique_ptr<Audio::AudioManager> audio;
    std::unique_ptr<ResourceMan> resources;
    std::vector<SoundBuffer*> streamed;
    std::vector<SoundBuffer*> resident;
    std::string error;

    void Frame()
    {
        resources->Update();
        Core::Root::Get()->GetTaskManager()->Drain();
    }
};

Stage& GetStage()
{
    static Stage* stage = []
    {
        auto* made = new Stage;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvelle-sound-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            made->error = "no temporary folder";
            return made;
        }
        std::filesystem::current_path(pattern);
        {
            std::ofstream conf("alsoft.conf");
            conf << "[general]\ndrivers=null\nsources=256\nfrequency=44100\nchannels=stereo\n";
        }
        ::setenv("ALSOFT_CONF", (std::filesystem::path(pattern) / "alsoft.conf").c_str(), 1);
        std::filesystem::create_directory("data");
        for (int index = 0; index < StreamedCount; ++index)
        {
            std::string name = "data/track" + std::to_string(index);
            WriteTone(name + ".wav", 20.0, 220.0 + 20.0 * index);
            std::string command = "oggenc -Q -q 3 -o " + name + ".ogg " + name + ".wav";
            if (std::system(command.c_str()) != 0)
            {
                made->error = "the tracks could not be encoded (is oggenc installed?)";
                return made;
            }
        }
        for (int index = 0; index < ResidentCount; ++index)
            WriteTone("data/tick" + std::to_string(index) + ".wav", 0.25, 880.0 + 40.0 * index);

        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Core::Root::Get()->CreateTaskManager(2);
        Collections::KeyValues graphical("Graphical");
        graphical.SetInt("Resolution/Window Width", 64);
        graphical.SetInt("Resolution/Window Height", 64);
        made->graphics = std::make_unique<Graphical::GraphicalManager>(graphical);
        Core::Root::Get()->SetGraphics(made->graphics.get());
        made->files = std::make_unique<Core::VirtualFileMan>();
        made->audio = std::make_unique<Audio::AudioManager>();
        Collections::KeyValues settings("Audio");
        made->audio->Initialise(&settings);
        made->resources = std::make_unique<ResourceMan>(*made->files);
        made->resources->Initialise();
        made->resources->GetSoundSources()->Fill(made->audio.get());
        for (int index = 0; index < StreamedCount; ++index)
            made->streamed.push_back(made->resources->GetSoundBuffer(
                u"./data/track" + Strings::FromUtf8(std::to_string(index)) + u".ogg", false));
        for (int index = 0; index < ResidentCount; ++index)
            made->resident.push_back(made->resources->GetSoundBuffer(
                u"./data/tick" + Strings::FromUtf8(std::to_string(index)) + u".wav", false));
        for (int frame = 0; frame < 100 && !made->resources->IsAllLoaded(); ++frame)
            made->Frame();
        if (!made->resources->IsAllLoaded() ||
            made->resources->GetSoundSources()->GetSourceCount() < 32)
            made->error = "the sounds did not load, or there are fewer than 32 sources";
        return made;
    }();
    return *stage;
}

Toolbox::Entities::Interfaces::FrameInfo FrameOf(float seconds)
{
    Toolbox::Entities::Interfaces::FrameInfo frame;
    frame.frameTime = frame.realFrameTime = seconds;
    frame.frameTimeMs = std::int32_t(seconds * 1000.0f);
    return frame;
}

SoundPlayer* NewPlayer(Stage& stage, SoundBuffer* sound)
{
    SoundPlayer* player = stage.resources->CreateSoundPlayer();
    player->SetGain(1.0f);
    player->SetPitch(1.0f);
    player->SetPriority(1.0f);
    player->PlaySound(sound);
    return player;
}

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void SoundFrame(benchmark::State& state)
{
    Stage& stage = GetStage();
    if (!stage.error.empty())
        return state.SkipWithError(stage.error.c_str());
    std::vector<SoundPlayer*> players;
    for (SoundBuffer* sound : stage.streamed)
        players.push_back(NewPlayer(stage, sound));
    for (SoundBuffer* sound : stage.resident)
        players.push_back(NewPlayer(stage, sound));
    for (SoundPlayer* player : players)
        player->Play(-1);

    auto last = std::chrono::steady_clock::now();
    double frameCpu = 0, processCpuStart = ProcessCpuSeconds();
    auto wallStart = last;
    std::int64_t playing = 0;
    for (auto _ : state)
    {
        auto now = std::chrono::steady_clock::now();
        auto frame = FrameOf(float(std::chrono::duration<double>(now - last).count()));
        last = now;
        double cpuStart = ThreadCpuSeconds();
        for (SoundPlayer* player : players)
            player->Update(&frame);
        frameCpu += ThreadCpuSeconds() - cpuStart;
        state.PauseTiming();
        for (SoundPlayer* player : players)
            playing += player->HasSource() && player->GetSource()->IsPlaying() ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        state.ResumeTiming();
    }
    double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    double processCpu = ProcessCpuSeconds() - processCpuStart;
    std::int32_t restarts = 0;
    for (SoundPlayer* player : players)
    {
        if (player->HasSource())
            restarts += player->GetSource()->GetRestarts();
        player->Delete();
    }
    state.counters["frame_cpu_us"] = 1e6 * frameCpu / double(state.iterations());
    state.counters["mixer_cpu_percent"] = 100.0 * (processCpu - frameCpu) / wall;
    state.counters["sources_playing"] = double(playing) / double(state.iterations());
    state.counters["restarts"] = restarts;
}
BENCHMARK(SoundFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

void PlayToFirstQueuedBuffer(benchmark::State& state)
{
    Stage& stage = GetStage();
    if (!stage.error.empty())
        return state.SkipWithError(stage.error.c_str());
    bool streamed = state.range(0) != 0;
    SoundPlayer* player = NewPlayer(stage, streamed ? stage.streamed[0] : stage.resident[0]);
    auto frame = FrameOf(0.016f);
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        player->Play(1);
        player->Update(&frame);
        bool queued = player->HasSource() && player->GetSource()->GetQueuedCount() > 0;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!queued)
        {
            state.SkipWithError("nothing was queued");
            break;
        }
        state.PauseTiming();
        player->Stop();
        player->Update(&frame); // the source goes back to the pool
        state.ResumeTiming();
    }
    player->Delete();
}
BENCHMARK(PlayToFirstQueuedBuffer)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"streamed"})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

} // namespace

BENCHMARK_MAIN();
