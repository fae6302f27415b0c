#pragma once
// A resource manager on a real window and device, with an audio manager opened on the
// configured OpenAL Soft back end whose sources fill the manager's pool, over a scratch
// working folder. Frames are pumped by the tests: resource frames (the manager's Update
// and every queued load step) and player frames with a chosen or a measured duration.

#include "AudioTestSupport.h"
#include "core/collections/KeyValues.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/sound/SoundBuffer.h"
#include "toolbox/entities/base/sound/SoundPlayer.h"
#include "toolbox/entities/base/sound/SoundSourcePool.h"
#include "toolbox/entities/interfaces/FrameInfo.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Korvane::Tests
{

// A scratch working folder with a file manager over it and the audio device opened on
// the configured back end, for fixtures that build their resource manager on them.
class SoundFolderTest : public Graphical::Testing::GraphicsFixture
{
protected:
    using ResourceMan = Toolbox::Entities::Base::ResourceMan;

    // Makes "<prefix>XXXXXX" in the temporary folder the working folder and opens the
    // device; after a fatal failure here the caller's SetUp stops (HasFatalFailure).
    void OpenFolderAndAudio(const std::string& prefix)
    {
        previous = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        std::filesystem::current_path(scratch);
        files = std::make_unique<Core::VirtualFileMan>();
        Collections::KeyValues settings("Audio");
        audio.Initialise(&settings);
        ASSERT_TRUE(audio.HasSound()) << "OpenAL Soft opened no device";
    }

    // Drops the file manager, returns to the first working folder and removes the
    // scratch folder (after the device is shut down).
    void LeaveFolder()
    {
        files.reset();
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }

    // Resource frames of `manager` (its Update, then every queued step to its end) until
    // `condition` holds (at most 50).
    bool Frames(ResourceMan* manager, const std::function<bool()>& condition)
    {
        for (int frame = 0; frame < 50; ++frame)
        {
            if (condition())
                return true;
            manager->Update();
            Settle();
        }
        return condition();
    }

    // Calls `frame` with the seconds passed since the last call, about every 20 ms of real
    // time, until `seconds` have passed.
    static void ForRealTime(double seconds, const std::function<void(float passed)>& frame)
    {
        auto start = std::chrono::steady_clock::now();
        auto last = start;
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
               seconds)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            auto now = std::chrono::steady_clock::now();
            float passed = float(std::chrono::duration<double>(now - last).count());
            last = now;
            frame(passed);
        }
    }

    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::path target(path);
        if (target.has_parent_path())
            std::filesystem::create_directories(target.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    std::filesystem::path previous;
    std::filesystem::path scratch;
    std::unique_ptr<Core::VirtualFileMan> files;
    Audio::AudioManager audio;
};

class SoundTest : public SoundFolderTest
{
protected:
    using SoundBuffer = Toolbox::Entities::Base::SoundBuffer;
    using SoundPlayer = Toolbox::Entities::Base::SoundPlayer;
    using FrameInfo = Toolbox::Entities::Interfaces::FrameInfo;

    void SetUp() override
    {
        GraphicsFixture::SetUp();
        OpenFolderAndAudio("corvelle-sound-");
        if (HasFatalFailure())
            return;
        resources = std::make_unique<ResourceMan>(*files);
        resources->Initialise();
        resources->GetSoundSources()->Fill(&audio);
        ASSERT_TRUE(Frames([&] { return resources->AreDefaultsLoaded(); }));
    }

    void TearDown() override
    {
        for (SoundPlayer* player : players)
            player->Delete();
        players.clear();
        if (resources)
        {
            EXPECT_TRUE(Frames([&] { return resources->IsEmpty(); })) << "a test kept a resource";
            EXPECT_TRUE(resources->GetSoundSources()->HoldsAllSources());
            resources->Deinitialise();
            resources.reset();
        }
        Settle();
        audio.Shutdown();
        LeaveFolder();
        GraphicsFixture::TearDown();
    }

    // One resource frame: the manager's Update, then every queued step to its end.
    void Frame()
    {
        resources->Update();
        Settle();
    }

    // Resource frames until `condition` holds (at most 50).
    bool Frames(const std::function<bool()>& condition)
    {
        return SoundFolderTest::Frames(resources.get(), condition);
    }

    // A 16-bit WAVE tone of `seconds` at `rate` with `channels` channels.
    static void WriteTone(const std::string& path, double seconds, int rate = 8000,
                          int channels = 1, double frequency = 440.0)
    {
        WriteFile(path, WaveFile(std::uint16_t(channels), 16, std::uint32_t(rate),
                                 Pcm16(Sine(channels, rate, seconds, frequency, 0.5f))));
    }

    // The sound buffer of the path, loaded (or failed) in the foreground.
    SoundBuffer* Sound(const std::u16string& path)
    {
        SoundBuffer* sound = resources->GetSoundBuffer(path, false);
        EXPECT_TRUE(Frames([&] { return sound->IsLoaded() || sound->HasFailed(); }));
        return sound;
    }

    // A player released by the fixture (with Delete) when the test ends.
    SoundPlayer* NewPlayer(float priority = 1.0f)
    {
        SoundPlayer* player = resources->CreateSoundPlayer();
        player->SetGain(1.0f);
        player->SetPitch(1.0f);
        player->SetPriority(priority);
        players.push_back(player);
        return player;
    }

    // Frees a player of the fixture's before the test ends.
    void DeletePlayer(SoundPlayer* player)
    {
        players.erase(std::remove(players.begin(), players.end(), player), players.end());
        player->Delete();
    }

    // One player frame of `seconds` (scaled and unscaled alike) for each player.
    static void Step(float seconds, std::initializer_list<SoundPlayer*> which)
    {
        FrameInfo frame;
        frame.frameTime = frame.realFrameTime = seconds;
        frame.frameTimeMs = std::int32_t(seconds * 1000.0f);
        for (SoundPlayer* player : which)
            player->Update(&frame);
    }

    // Player frames of the real time passed (about 20 ms each) until `done` holds or
    // `limit` seconds have passed; returns the seconds passed.
    static double RunRealTime(std::initializer_list<SoundPlayer*> which,
                              const std::function<bool()>& done, double limit)
    {
        auto start = std::chrono::steady_clock::now();
        auto last = start;
        for (;;)
        {
            auto now = std::chrono::steady_clock::now();
            double passed = std::chrono::duration<double>(now - start).count();
            if (done() || passed > limit)
                return passed;
            Step(float(std::chrono::duration<double>(now - last).count()), which);
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::unique_ptr<ResourceMan> resources;
    std::vector<SoundPlayer*> players;
};

} // namespace Korvane::Tests
