// The game's scene sequence on the real scene files of the game folder the build wrote:
// the logo skipped by a key, the day kitchen and its main menu, the game, the night
// kitchen after "Preload" and "Exit", and back to the day; every step with the real
// menu managers, in a world without a window (no resources are loaded, the scenes'
// entities and triggers run as in the game).

#include "tests/game/worlds/WorldTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace Corvel::Worlds::Tests
{
namespace
{

class SceneSequenceTest : public GameWorldScene
{
protected:
    void SetUp() override
    {
        GameWorldScene::SetUp();
        std::filesystem::create_directory_symlink(
            std::filesystem::path(CORVELLE_BINARY_DIR) / "game/data", "data");
        game->frameMilliseconds = 100;
    }

    // Frames until the active scene is the one at `path` (at most `limit` frames).
    bool RunUntilCurrent(const char16_t* path, int limit)
    {
        for (int frame = 0; frame < limit; ++frame)
        {
            if (ActivePath() == path && world->GetActiveScene()->IsLoaded())
                return true;
            Frame();
        }
        return false;
    }

    std::shared_ptr<MainMenuState> MenuOfActiveScene()
    {
        MenuManager* manager = ManagerOf(world->GetActiveScene());
        return manager ? manager->GetMenuState() : nullptr;
    }
};

TEST_F(SceneSequenceTest, LogoDayKitchenGameNightKitchenAndBackToTheDay)
{
    game->Start();
    ASSERT_TRUE(RunUntilCurrent(MenuManager::LogoScene, 5));
    Frames(3);
    game->PressKey(' ');
    ASSERT_TRUE(RunUntilCurrent(MenuManager::DayScene, 30))
        << "the key ends the logo within a second";

    std::shared_ptr<MainMenuState> day = MenuOfActiveScene();
    ASSERT_TRUE(day);
    Frames(12);
    ASSERT_TRUE(day->GetShow());
    ASSERT_TRUE(day->Choose(0));
    ASSERT_TRUE(RunUntilCurrent(MenuManager::GameScene, 20));
    Scene* running = world->GetActiveScene();
    ASSERT_NE(running->FindByName(Toolbox::Entities::Base::OptionalWString(u"aurel")), nullptr);
    EXPECT_TRUE(game->IsPausedAllowedForTest());
    Frames(5);
    EXPECT_EQ(game->GetControlledCharacters().size(), 1u) << "Aurel, handed to the developer panel";

    // The end of the story's last thought.
    running->QueueTriggerNow(nullptr, std::u16string(u"menuManager"), "Preload", std::nullopt);
    Frames(30);
    running->QueueTriggerNow(nullptr, std::u16string(u"menuManager"), "Exit", std::nullopt);
    ASSERT_TRUE(RunUntilCurrent(MenuManager::NightScene, 20));
    EXPECT_FALSE(game->IsPausedAllowedForTest());

    std::shared_ptr<MainMenuState> night = MenuOfActiveScene();
    ASSERT_TRUE(night);
    Frames(125);
    ASSERT_TRUE(night->GetShow()) << "twelve seconds into the night";
    ASSERT_TRUE(night->Choose(0));
    ASSERT_TRUE(RunUntilCurrent(MenuManager::DayScene, 20));
    EXPECT_EQ(MenuManager::GetPreviousGameScene(), nullptr)
        << "dropped once the fresh game scene loaded";
}

// The logo rises over 2.5 s (25 frames of 100 ms); "Start" comes with its first frame, so
// a key in that same frame must not be undone by it.
class LogoKeyTest : public SceneSequenceTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(LogoKeyTest, AKeyAtAnyMomentOfTheLogosFadeInEndsIt)
{
    game->Start();
    ASSERT_TRUE(RunUntilCurrent(MenuManager::LogoScene, 5));
    Frames(GetParam());
    game->PressKey(' ');
    EXPECT_TRUE(RunUntilCurrent(MenuManager::DayScene, 30)) << "the key ends the logo within three seconds";
}

INSTANTIATE_TEST_SUITE_P(FramesBeforeTheKey, LogoKeyTest, ::testing::Values(0, 1, 2, 10, 20));

} // namespace
} // namespace Corvel::Worlds::Tests
