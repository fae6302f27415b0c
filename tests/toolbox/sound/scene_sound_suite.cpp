// A scene file's sounds through the world's resource manager: a looping Ogg Vorbis
// ambience and a positional WAVE tick played by a scene, with OpenAL Soft's wave-file
// back end writing what is mixed. The output holds both (the tick on the left, where it
// stands), and unloading the scene silences them. Also: the world's sound groups read
// from their settings file and named by a sound's master list.

#include "SoundEntityTestSupport.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/common/SoundEntity.h"
#include "toolbox/entities/common/SoundGroups.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace Korvane::Tests
{
namespace
{

namespace Base = Toolbox::Entities::Base;
using Toolbox::Entities::Common::SoundEntity;
using Toolbox::Entities::Common::SoundGroups;
using Toolbox::Entities::Interfaces::FrameInfo;
using Toolbox::Entities::Interfaces::LoadingInterface;

// Sample rate of the generated ambience and tick, and also the rate used below to turn output
// frames into seconds.
constexpr int Rate = 44100;

// Like SoundTest, but the resource manager belongs to a World, and a scene loaded from a file
// drives the entities.
class SceneSoundTest : public SoundFolderTest
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        // After a fatal assertion failure in here, SetUp must return before the files or the
        // device are used.
        OpenFolderAndAudio("corvelle-scene-sound-");
        if (HasFatalFailure())
            return;
        // The world is built on the fixture's file manager; the fixture keeps only a borrowed
        // pointer to the resource manager the world creates.
        world = std::make_unique<Base::World>(files.get());
        world->CreateResourceMan();
        resources = world->GetResourceMan();
        resources->Initialise();
        // The manager's source pool is filled from the opened device before the defaults are
        // awaited.
        resources->GetSoundSources()->Fill(&audio);
        ASSERT_TRUE(Frames([&] { return resources->AreDefaultsLoaded(); }));
    }

    void TearDown() override
    {
        // The scene is unloaded first, so its entities give their resources back before Finish
        // checks that the manager is empty.
        if (scene)
        {
            scene->Unload();
            scene.reset();
        }
        // Finish runs before the world is reset, because `resources` points into the world.
        Finish();
        world.reset();
        // The scratch folder is removed only after Finish has shut the device down.
        LeaveFolder();
        GraphicsFixture::TearDown();
    }

    // Empties and closes the resource manager, then the audio device.
    void Finish()
    {
        if (resources)
        {
            EXPECT_TRUE(Frames([&] { return resources->IsEmpty(); }));
            resources->Deinitialise();
            // Cleared so that, when a test has already called Finish, the later call from TearDown
            // skips the manager.
            resources = nullptr;
        }
        Settle();
        audio.Shutdown();
    }

    bool Frames(const std::function<bool()>& condition)
    {
        // The base's 50-frame limit, applied to the world's manager.
        return SoundFolderTest::Frames(resources, condition);
    }

    // Scene frames of the real time passed (about 20 ms each) for `seconds`.
    void RunScene(double seconds)
    {
        ForRealTime(seconds,
                    [&](float passed)
                    {
                        // Each real frame feeds the same passed seconds as scaled and real time,
                        // and the manager's Update runs before the scene's in every frame.
                        FrameInfo frame;
                        frame.frameTime = frame.realFrameTime = passed;
                        // Milliseconds are rounded rather than cut off: 0.0204 s gives 20.
                        frame.frameTimeMs = std::int32_t(std::lround(passed * 1000.0f));
                        frame.resourceMan = resources;
                        frame.viewpoint = &viewpoint;
                        frame.world = world.get();
                        resources->Update();
                        scene->Update(&frame);
                    });
    }

    std::unique_ptr<Base::World> world;
    Base::ResourceMan* resources = nullptr;
    std::unique_ptr<Base::Scene> scene;
    FixedViewpoint viewpoint;
};

using WaveOutputSceneTest = SceneSoundTest;

TEST_F(WaveOutputSceneTest, ASceneLoopsItsAmbienceAndPlacesItsTickUntilItStops)
{
    // The wave back end writes the mix to Configuration().waveFile, which the checks below read.
    if (Configuration().backend != "wave")
        GTEST_SKIP() << "needs OpenAL Soft's wave-file back end";
    WriteFile("data/sounds/ambience.ogg", OggFile(1, Rate, Sine(1, Rate, 0.8, 220.0, 0.4f)));
    // A 0.05 s, 1000 Hz burst padded with silence to 0.4 s (17 640 samples), so the looping tick
    // sounds about every 0.4 s at a pitch apart from the 220 Hz ambience.
    std::vector<float> tick = Sine(1, Rate, 0.05, 1000.0, 0.8f);
    tick.resize(std::size_t(Rate * 0.4), 0.0f);
    WriteFile("data/sounds/tick.wav", WaveFile(1, 16, Rate, Pcm16(tick)));
    // Two Sound entities: "ambience" loops with loop="infinite", and "tick" loops with loop="inf"
    // and is placed in space with a reference distance of 1.
    WriteFile(
        "data/scenes/room.xml",
        "<?xml version=\"1.0\"?>\n<Scene><Entities>"
        "<Entity type=\"Sound\" id=\"ambience\"><Sound><File path=\"./data/sounds/ambience.ogg\"/>"
        "<Play loop=\"infinite\"/></Sound></Entity>"
        "<Entity type=\"Sound\" id=\"tick\"><Sound><File path=\"./data/sounds/tick.wav\"/>"
        "<Play loop=\"inf\" locational=\"yes\" refDistance=\"1\"/></Sound></Entity>"
        "</Entities></Scene>");

    scene = std::make_unique<Base::Scene>(u"./data/scenes/room.xml", world.get());
    scene->Load();
    // Every resource the scene asked for must be loaded before its entities are activated.
    ASSERT_TRUE(Frames([&] { return resources->IsAllLoaded(); }));
    scene->ActivateEntities();
    auto* tickEntity = dynamic_cast<SoundEntity*>(scene->FindByName(std::u16string(u"tick")));
    ASSERT_NE(tickEntity, nullptr);
    tickEntity->SetPosition({-3.0f, 0.0f, 0.0f}); // to the listener's left

    // Two seconds of scene frames; unloading right after must stop both sounds.
    RunScene(2.0);
    scene->Unload();
    scene.reset();
    RunScene(0.0);
    // Lets the device keep mixing after the stop, so the file ends in the silence checked below
    // (more than 0.3 s).
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Finish(); // the back end completes the file's header when the device closes

    std::ifstream in(Configuration().waveFile, std::ios::binary);
    std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The search for "data" starts after "fmt ", so it finds the chunk tag; samples begin 8 bytes
    // later, past the tag and its 4-byte size.
    std::size_t data = output.find("data", output.find("fmt "));
    ASSERT_NE(data, std::string::npos);
    // Each 16-bit sample takes 2 bytes; frames are stereo pairs, with left at even indices and
    // right at odd.
    std::vector<std::int16_t> samples((output.size() - data - 8) / 2);
    std::memcpy(samples.data(), output.data() + data + 8, samples.size() * 2);
    std::size_t frames = samples.size() / 2;
    // A frame counts as loud when either channel exceeds 300 in magnitude.
    auto loud = [&](std::size_t frame)
    { return std::abs(samples[2 * frame]) > 300 || std::abs(samples[2 * frame + 1]) > 300; };
    std::size_t first = 0;
    while (first < frames && !loud(first))
        ++first;
    ASSERT_LT(first, frames) << "the output is silent";
    std::size_t last = frames - 1;
    // This loop needs no lower bound, because frame `first` is loud and stops it at the latest.
    while (!loud(last))
        --last;
    // Worked: 1.6 s at 44 100 Hz is 70 560 frames between the first and last loud frame; the 2 s
    // of scene frames are expected to fall between 1.6 and 2.6 s.
    double heard = double(last - first + 1) / Rate;
    EXPECT_GT(heard, 1.6) << "the 0.8 s ambience loops while the scene plays";
    EXPECT_LT(heard, 2.6);
    EXPECT_GT(double(frames - 1 - last) / Rate, 0.3) << "unloading the scene silenced it";

    // Over the playing time: the ambience on both sides, the tick on the left.
    std::size_t span = std::size_t(Rate * 1.2);
    // 1.2 s is 52 920 frames counted from the first loud frame, and they must all lie in the
    // output.
    ASSERT_LT(first + span, frames);
    double ambienceLeft = Energy(samples, 0, first, span, 220.0);
    double ambienceRight = Energy(samples, 1, first, span, 220.0);
    double tickLeft = Energy(samples, 0, first, span, 1000.0);
    double tickRight = Energy(samples, 1, first, span, 1000.0);
    // The baseline is measured at 3700 Hz, a frequency neither sound was generated at; each sound
    // must measure more than 100 times as much.
    double quiet = Energy(samples, 0, first, span, 3700.0);
    EXPECT_GT(ambienceLeft, 100 * quiet);
    EXPECT_GT(ambienceRight, 100 * quiet);
    EXPECT_GT(tickLeft, 100 * quiet) << "the tick is heard";
    // The listener's camera is Identity and the tick stands at x = −3, so the left channel must
    // carry more than twice the tick the right one does.
    EXPECT_GT(tickLeft, 2 * tickRight) << "the tick stands to the left";
}

// Sounds that cannot load (missing, cut short, damaged) end the scene's wait like loaded
// ones: the foreground is finished, nothing stops the scene, and each file is told once
// as skipped when its entity plays.
TEST_F(SceneSoundTest, FailedSoundsFinishTheLoadAndAreSkippedByName)
{
    // 0.2 s of 440 Hz at 8000 Hz, used whole for the good file and cut short for the failing ones.
    std::string wave = WaveFile(1, 16, 8000, Pcm16(Sine(1, 8000, 0.2, 440.0, 0.5f)));
    std::string ogg = OggFile(1, 8000, Sine(1, 8000, 0.2, 440.0, 0.5f));
    WriteFile("data/sounds/good.wav", wave);
    // One byte short of the whole file, followed by 150 bytes of the Ogg file and a text that only
    // begins with the Ogg tag "OggS"; missing.wav is never written.
    WriteFile("data/sounds/short.wav", wave.substr(0, wave.size() - 1));
    WriteFile("data/sounds/cut.ogg", ogg.substr(0, 150));
    WriteFile("data/sounds/damaged.ogg", "OggS but nothing a decoder takes");
    const char* failing[] = {"missing.wav", "short.wav", "cut.ogg", "damaged.ogg"};
    std::string entities;
    // Each failing file becomes an entity whose id is its file name and which plays once.
    for (const char* name : failing)
        entities += std::string("<Entity type=\"Sound\" id=\"") + name +
                    "\"><Sound><File path=\"./data/sounds/" + name +
                    "\"/><Play loop=\"1\"/></Sound></Entity>";
    WriteFile(
        "data/scenes/room.xml",
        "<?xml version=\"1.0\"?>\n<Scene><Entities>" + entities +
            "<Entity type=\"Sound\" id=\"good\"><Sound><File path=\"./data/sounds/good.wav\"/>"
            "<Play loop=\"1\"/></Sound></Entity></Entities></Scene>");

    scene = std::make_unique<Base::Scene>(u"./data/scenes/room.xml", world.get());
    scene->Load();
    // The manager must report everything loaded even though four of the loads failed.
    ASSERT_TRUE(Frames([&] { return resources->IsAllLoaded(); }))
        << "a failed sound must not hold the loading screen";
    EXPECT_FLOAT_EQ(resources->GetOverallProgress(), 1.0f);
    EXPECT_EQ(resources->GetFailedResource(), nullptr) << "a failed sound does not stop the scene";

    // Captures stderr during activation and 0.3 s of play, when each failing entity reports its
    // file.
    testing::internal::CaptureStderr();
    scene->ActivateEntities();
    RunScene(0.3);
    EXPECT_TRUE(resources->IsForegroundLoaded());
    EXPECT_FLOAT_EQ(resources->GetOverallProgress(), 1.0f);
    std::string told = testing::internal::GetCapturedStderr();
    for (const char* name : failing)
    {
        // The path as the message tells it, between « and » (U+00AB and U+00BB).
        std::string path = std::string("\u00AB./data/sounds/") + name + "\u00BB";
        std::size_t first = told.find(path);
        EXPECT_NE(first, std::string::npos) << name << " is told: " << told;
        // Searching from one past the first mention for the full "Cannot load sound" message would
        // catch a second report of the same file.
        EXPECT_EQ(told.find("Cannot load sound " + path, first + 1), std::string::npos)
            << name << " is told once: " << told;
    }
    // The good file must not be reported at all.
    EXPECT_EQ(told.find("good.wav"), std::string::npos) << told;
}

// The world's groups come from their settings file; a sound's master list names them by
// the entity's id when no entity of the scene has that name.
TEST_F(SceneSoundTest, TheWorldsGroupsAreReadFromTheirFileAndNamedByMasterLists)
{
    // Master lists "[main]" and "[fadeout]" as its masters; Voice has gain 0.5, priority 4 and
    // Master as its master.
    WriteFile("data/settings/WorldSoundGroups.xml",
              "<?xml version=\"1.0\"?>\n<Scene><Entities>"
              "<Entity type=\"SoundGroups\" id=\"SoundGroups\"><SoundGroups>"
              "<Group name=\"Master\" gain=\"1\" pitch=\"1\" priority=\"1\" "
              "masters=\"[main];[fadeout]\"/>"
              "<Group name=\"Voice\" gain=\"0.5\" pitch=\"1\" priority=\"4\" masters=\"Master\"/>"
              "</SoundGroups></Entity></Entities></Scene>");
    // The read must succeed, so Base::World::SoundGroupsFile has to name the file written above.
    std::unique_ptr<SoundGroups> groups =
        SoundGroups::ReadWorldGroups(*files, Base::World::SoundGroupsFile, nullptr);
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->GetName(), Base::OptionalWString(u"SoundGroups"));
    ASSERT_EQ(groups->GetGroups().size(), 2u);
    // A settings file that does not exist gives no groups rather than an error.
    EXPECT_EQ(SoundGroups::ReadWorldGroups(*files, u"./data/settings/none.xml", nullptr), nullptr);

    // The groups are registered on the world only while the master list is resolved; after they
    // are cleared, the resolved master stays.
    SoundGroups::SetWorldGroups(world.get(), groups.get());
    LoadingInterface loading(nullptr, world.get(), resources, false);
    SoundGroups::Group voice;
    // "SoundGroups$Voice" uses the id SoundGroups and the group Voice; the loading interface has
    // no scene, so the world's groups are the ones found.
    voice.SetMasters(&loading, u"SoundGroups$Voice");
    SoundGroups::SetWorldGroups(world.get(), nullptr);
    ASSERT_EQ(voice.GetMasters().size(), 1u);
    EXPECT_EQ(voice.GetMasters()[0].entity, groups.get());

    FrameInfo frame;
    frame.visibility = 0.5f;
    groups->ScheduledUpdate(&frame);
    // ScheduledUpdate computes the groups first, and voice is then computed against them.
    voice.Compute(&frame, nullptr);
    // 0.25 is written as 0.5 × 0.5, where Voice's gain is 0.5, Master's gain is 1 and the frame's
    // visibility is 0.5; priority 4 is Voice's own, not Master's 1.
    EXPECT_FLOAT_EQ(voice.GetGain(), 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(voice.GetPriority(), 4.0f);
}

} // namespace
} // namespace Korvane::Tests
