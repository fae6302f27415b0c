// The menu manager in every scene of the game: the logo skipped by keys, the day menu's
// timing, choice and chapters, the camera drift, the game's "Preload" and "Exit" (also
// in the wrong order), the night menu's way back to the day, and managers of unknown
// types; and the game world's start and its return from the pause menu to the kitchen.

#include "tests/game/worlds/WorldTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Corvel::Worlds::Tests
{
namespace
{

using ::testing::ElementsAre;

// Every test starts with a fresh shared Watch, reset by GameWorldScene, and the four game scenes
// written to the scratch folder.
class MenuManagerTest : public GameWorldScene
{
protected:
    void SetUp() override
    {
        GameWorldScene::SetUp();
        WriteGameScenes();
    }

    // The Watch is a single static shared by every WatchedMenuManager, so it collects what the
    // managers of all loaded scenes report.
    WatchedMenuManager::Watch& watch() { return WatchedMenuManager::watch(); }
};

TEST_F(MenuManagerTest, KeysDuringTheLogoFireTheEndOnEveryFrameThatHasThem)
{
    Scene* logo = Current(u"./data/nightfold/Nightfold.xml");
    MenuManager* manager = ManagerOf(logo);
    ASSERT_NE(manager, nullptr);
    // The logo's manager starts loading the day kitchen as soon as it runs, without making it
    // active.
    ASSERT_NE(manager->GetNextScene(), nullptr);
    EXPECT_EQ(manager->GetNextScene()->GetPath(), u"./data/kitchen/StartupKitchen.xml");
    EXPECT_FALSE(manager->GetNextScene()->IsActive()) << "loaded in the background";

    // Keys on the first, second and fourth of five frames; the trigger queued in a frame
    // is delivered in the next.
    game->PressKey('A');
    Frame();
    // Two keys in one frame still fire the logo's end only once: there is one Fire per frame with
    // keys, not one per key.
    game->PressKey('A');
    game->PressKey('B');
    Frame();
    Frame();
    game->PressKey(' ');
    Frame();
    // The extra frames deliver the trigger queued in the frame with the space key, which gives the
    // third Fire.
    Frames(2);
    EXPECT_THAT(Received(u"logoEvents"),
                ElementsAre("Fire:Name=End;", "Fire:Name=End;", "Fire:Name=End;"));
    EXPECT_EQ(ActivePath(), u"./data/nightfold/Nightfold.xml") << "the logo's own end switches";

    // Only the manager's own EndIntro trigger moves on to the day kitchen.
    logo->QueueTriggerNow(nullptr, std::u16string(u"menuManager"), "EndIntro", std::nullopt);
    Frames(3);
    EXPECT_EQ(ActivePath(), u"./data/kitchen/StartupKitchen.xml");
}

TEST_F(MenuManagerTest, TheLogoLeadsToTheNightKitchenOnceTheStoryWasFinished)
{
    watch().extension->hasFinishedGame = true;
    Scene* logo = Current(u"./data/nightfold/Nightfold.xml");
    ASSERT_NE(ManagerOf(logo)->GetNextScene(), nullptr);
    EXPECT_EQ(ManagerOf(logo)->GetNextScene()->GetPath(), u"./data/kitchen/ClosedownKitchen.xml");
    // The logo scene never allows pausing, whichever kitchen comes next.
    EXPECT_FALSE(game->IsPausedAllowedForTest());
}

TEST_F(MenuManagerTest, TheDayMenuShowsAfterASecondAndTheCameraDriftsAfterTen)
{
    Scene* day = Current(u"./data/kitchen/StartupKitchen.xml");
    MenuManager* manager = ManagerOf(day);
    ASSERT_THAT(watch().menusOpened, ElementsAre(false)) << "the day menu, opened while loading";
    ASSERT_TRUE(watch().state);
    ASSERT_NE(manager->GetNextScene(), nullptr);
    EXPECT_EQ(manager->GetNextScene()->GetPath(), u"./data/kitchen/Kitchen.xml");
    Frame();
    EXPECT_TRUE(world->IsCursorFreeThisFrame()) << "menu mode";
    EXPECT_THAT(watch().commonMenus, ElementsAre(true));

    // From here on each frame counts 100 ms, so the frame counts below read as tenths of a second.
    game->frameMilliseconds = 100;
    Frames(9); // 1000 ms in
    EXPECT_FALSE(watch().state->GetShow());
    Frame();
    EXPECT_TRUE(watch().state->GetShow()) << "shown once the timer is below 0";

    Frames(89); // 10 000 ms in
    EXPECT_FALSE(manager->HasCameraStarted());
    Frame();
    EXPECT_TRUE(manager->HasCameraStarted());
    Frame();
    // Both triggers arrive one frame after the camera starts, since a trigger queued in a frame is
    // delivered in the next: the camera gets the manager's camAni path and the candle smoke is
    // switched off.
    EXPECT_THAT(Received(u"camera"), ElementsAre("SetAnimation:Path=./data/kitchen/Drift.nfobj;"));
    EXPECT_THAT(Received(u"candleSmoke"), ElementsAre("Activate:Activate=0;"));
    Frames(20);
    EXPECT_EQ(Received(u"camera").size(), 1u) << "once";
}

TEST_F(MenuManagerTest, TheMainMenuChoiceCountsOnceAndStartsTheGameAtItsChapter)
{
    Scene* day = Current(u"./data/kitchen/StartupKitchen.xml");
    game->frameMilliseconds = 100;
    Frames(12);
    ASSERT_TRUE(watch().state->GetShow());

    // Two presses before the manager looks: the first counts.
    EXPECT_TRUE(watch().state->Choose(2));
    EXPECT_FALSE(watch().state->Choose(4));
    Frame();
    MenuManager* manager = ManagerOf(day);
    // The choice is taken in a single frame: the manager leaves, hides the menu, stores the name
    // of entry 2 (Bread) as the start chapter, turns on showChapters, saves once and hides the
    // common menus.
    EXPECT_TRUE(manager->IsLeaving());
    EXPECT_FALSE(watch().state->GetShow());
    ASSERT_TRUE(watch().extension->startChapter);
    EXPECT_EQ(*watch().extension->startChapter, u"Bread");
    EXPECT_TRUE(watch().extension->showChapters);
    EXPECT_EQ(watch().saves, 1);
    EXPECT_THAT(watch().commonMenus, ElementsAre(true, false));

    // A press after the manager took the choice changes nothing either.
    EXPECT_TRUE(watch().state->Choose(4));
    Frame();
    EXPECT_EQ(*watch().extension->startChapter, u"Bread");
    // The overall fader is sent to full opacity over 1.3 s.
    EXPECT_THAT(Received(u"gameFaderOverall"), ElementsAre("FadeTo:Opacity=1.0;FadeTime=1.3;"));

    // The 3000 ms countdown runs at double speed: 1.5 s after the choice.
    Frames(12); // 1400 ms since the choice
    EXPECT_EQ(ActivePath(), u"./data/kitchen/StartupKitchen.xml");
    // Four more frames bring it to 1800 ms, past the 1500 ms mark, and by then the game scene is
    // current.
    Frames(4);
    EXPECT_EQ(ActivePath(), u"./data/kitchen/Kitchen.xml");
}

TEST_F(MenuManagerTest, EachEntryStartsItsChapter)
{
    // Entries 0 to 4 of the menu map to these chapter names in this order.
    const char16_t* expected[] = {u"Start", u"Clock", u"Bread", u"Soup", u"Cigarette"};
    for (int entry = 0; entry < 5; ++entry)
        EXPECT_EQ(std::u16string(MenuManager::ChapterOfEntry(entry)), expected[entry]);
}

TEST_F(MenuManagerTest, TheGamePreloadsTheNightAndExitsToIt)
{
    Scene* running = Current(u"./data/kitchen/Kitchen.xml");
    MenuManager* manager = ManagerOf(running);
    Frame();
    // Unlike the logo, a running game scene allows pausing.
    EXPECT_TRUE(game->IsPausedAllowedForTest());

    // Preload marks the story as finished, saves once and loads the night kitchen in the
    // background, all before any Exit.
    running->QueueTriggerNow(nullptr, std::u16string(u"menuManager"), "Preload", std::nullopt);
    Frames(2);
    EXPECT_EQ(manager->GetMode(), MenuManager::Preloading);
    EXPECT_TRUE(watch().extension->hasFinishedGame);
    EXPECT_EQ(watch().saves, 1);
    ASSERT_NE(manager->GetNextScene(), nullptr);
    EXPECT_EQ(manager->GetNextScene()->GetPath(), u"./data/kitchen/ClosedownKitchen.xml");

    running->QueueTriggerNow(nullptr, std::u16string(u"menuManager"), "Exit", std::nullopt);
    // With the night kitchen already loaded, Exit switches to it within three frames.
    Frames(3);
    EXPECT_EQ(ActivePath(), u"./data/kitchen/ClosedownKitchen.xml");
    // The left game scene stays referenced until the night kitchen's fresh game scene
    // has loaded; then the night manager drops it.
    Frames(3);
    EXPECT_EQ(MenuManager::GetPreviousGameScene(), nullptr);
    // The night manager loads a fresh game kitchen and drops the old one, so exactly one scene
    // with that path is left.
    std::size_t kitchens = 0;
    for (Scene* scene : world->GetScenes())
        kitchens += scene->GetPath() == u"./data/kitchen/Kitchen.xml";
    EXPECT_EQ(kitchens, 1u) << "only the fresh game scene is left";
}

TEST_F(MenuManagerTest, ExitBeforePreloadWaitsForTheNightKitchenToLoad)
{
    Scene* running = Current(u"./data/kitchen/Kitchen.xml");
    running->QueueTriggerNow(nullptr, std::u16string(u"menuManager"), "Exit", std::nullopt);
    // With the workers paused and world->Frame called without Drain, the night kitchen's load
    // cannot finish, so the Exit must wait.
    Tasks().PauseWorkers(true);
    for (int frame = 0; frame < 4; ++frame)
        world->Frame();
    EXPECT_EQ(ActivePath(), u"./data/kitchen/Kitchen.xml") << "the night kitchen is still loading";
    ASSERT_NE(ManagerOf(running)->GetNextScene(), nullptr);
    EXPECT_FALSE(ManagerOf(running)->GetNextScene()->IsLoaded());
    // Exit without a Preload still marks the story as finished.
    EXPECT_TRUE(watch().extension->hasFinishedGame);
    Tasks().PauseWorkers(false);
    // Resuming the workers and draining the queued tasks finish the load; two frames then complete
    // the waiting switch.
    Drain();
    Frames(2);
    EXPECT_EQ(ActivePath(), u"./data/kitchen/ClosedownKitchen.xml");
}

TEST_F(MenuManagerTest, TheNightMenuGoesBackToTheDay)
{
    watch().extension->hasFinishedGame = true;
    Scene* night = Current(u"./data/kitchen/ClosedownKitchen.xml");
    MenuManager* manager = ManagerOf(night);
    // The night menu, then the day kitchen's own, loaded in the background.
    ASSERT_THAT(watch().menusOpened, ElementsAre(true, false));
    ASSERT_NE(manager->GetDayScene(), nullptr);
    std::shared_ptr<MainMenuState> state = manager->GetMenuState();
    ASSERT_TRUE(state);
    game->frameMilliseconds = 100;
    Frames(119); // 10 916 ms: not yet
    EXPECT_FALSE(state->GetShow());
    Frame();
    EXPECT_TRUE(state->GetShow()) << "twelve seconds in";

    // In the night menu, choice 0 is the way back to the day: it clears hasFinishedGame and saves
    // once.
    EXPECT_TRUE(state->Choose(0));
    Frame();
    EXPECT_FALSE(watch().extension->hasFinishedGame);
    EXPECT_EQ(watch().saves, 1);
    // The day kitchen, already loaded in the background, becomes current within 1.7 s.
    Frames(17);
    EXPECT_EQ(ActivePath(), u"./data/kitchen/StartupKitchen.xml");
}

TEST_F(MenuManagerTest, AnUnknownTypeDoesTheSharedFirstUpdateAndReportsOnce)
{
    // The first manager has a type it does not know; the second has no MenuManager element at all.
    WriteGameScene("scenes/odd.xml", Manager("type=\"sideways\""));
    WriteGameScene("scenes/bare.xml", "<Entity type=\"TestMenuManager\" id=\"menuManager\"/>");
    for (const char16_t* path : {u"./scenes/odd.xml", u"./scenes/bare.xml"})
    {
        // The Watch is static, so it is reset for each path to keep the counts from mixing.
        WatchedMenuManager::Reset();
        int reports = ReportsDuring("menuManager",
                                    [&]
                                    {
                                        Current(path);
                                        Frames(5);
                                    });
        // Five frames still give a single report, not one report per frame.
        EXPECT_EQ(reports, 1);
        EXPECT_FALSE(game->IsPausedAllowedForTest());
        // Only the shared first update runs: the common menus are shown once, no menu is opened
        // and pausing stays off.
        EXPECT_THAT(watch().commonMenus, ElementsAre(true));
        EXPECT_TRUE(watch().menusOpened.empty());
    }
}

TEST_F(MenuManagerTest, TheWorldStartsWithTheLogoInTheGamesColours)
{
    game->Start();
    Drain();
    Frame();
    EXPECT_EQ(ActivePath(), u"./data/nightfold/Nightfold.xml");
    EXPECT_EQ(world->GetBorderColour(), 0xFF211917u);
    EXPECT_EQ(world->GetLoadingColour(), 0xFF211917u);
}

TEST_F(MenuManagerTest, TheReturnFromThePauseMenuWaitsForAFadeOfExactlyOne)
{
    for (bool finished : {false, true})
    {
        Current(u"./data/kitchen/Kitchen.xml");
        Frames(70); // a fade left from before has gone
        game->finishedGame = finished;
        game->frameMilliseconds = 16;
        // The flag is read and cleared by TakeMainMenuRequest in the next frame, so one request
        // starts exactly one return.
        game->mainMenuRequested = true;
        Frame();
        EXPECT_TRUE(game->IsReturningToMenu());
        EXPECT_FALSE(game->IsPausedAllowedForTest());
        // The return starts a fade of the whole world towards full cover.
        EXPECT_EQ(world->GetFadeTarget(), 1.0f);
        // 16 ms a frame: the fade stands at 0.992 after 62 frames and reaches 1.0 at the
        // 63rd, stopping exactly on the target.
        Frames(61);
        EXPECT_LT(world->GetFadeAmount(), 1.0f);
        EXPECT_EQ(ActivePath(), u"./data/kitchen/Kitchen.xml");
        Frame();
        EXPECT_EQ(world->GetFadeAmount(), 1.0f);
        // Two frames after the fade reaches 1.0 the return completes: a finished story goes to the
        // night kitchen, any other to the day kitchen.
        Frames(2);
        EXPECT_FALSE(game->IsReturningToMenu());
        EXPECT_EQ(ActivePath(), finished ? u"./data/kitchen/ClosedownKitchen.xml"
                                         : u"./data/kitchen/StartupKitchen.xml");
    }
}

} // namespace
} // namespace Corvel::Worlds::Tests

namespace Corvel::Worlds::Tests
{
namespace
{

// A probe that counts as a controlled character.
class CharacterProbe : public Toolbox::Entities::Tests::Probe
{
public:
    // Answering true for ControlledCharacter lets a scene's search by that type collect this probe
    // like a real character.
    bool IsType(std::u16string_view typeName) const override
    {
        return typeName == u"ControlledCharacter" || Probe::IsType(typeName);
    }
};
// Registers the type name TestCharacter that the scenes below use.
Toolbox::Entities::Base::Technical::EntityFactory<CharacterProbe> characterProbeFactory{
    u"TestCharacter"};

TEST_F(GameWorldScene, TheControlledCharactersOfEachNewCurrentSceneAreHandedOver)
{
    // Creating the subsystems builds the control debug panel that receives the lists of
    // characters.
    game->AfterCreateSubsystems();
    ASSERT_NE(game->GetControlDebug(), nullptr);
    WriteGameScene("scenes/two.xml", "<Entity type=\"TestCharacter\" id=\"aurel\"/>" +
                                         Probe("clock") +
                                         "<Entity type=\"TestCharacter\" id=\"mira\"/>");
    WriteGameScene("scenes/none.xml", Probe("clock"));
    Current(u"./scenes/two.xml");
    Frame();
    ASSERT_EQ(game->handedCharacters.size(), 1u);
    ASSERT_EQ(game->handedCharacters.back().size(), 2u);
    // The list follows the scene's entity order and leaves out the clock probe, so mira comes
    // second.
    EXPECT_EQ(*game->handedCharacters.back()[1]->GetName(), u"mira");

    Current(u"./scenes/none.xml");
    Frame();
    ASSERT_EQ(game->handedCharacters.size(), 2u);
    // A scene without characters still hands over a list, and that list is empty.
    EXPECT_TRUE(game->handedCharacters.back().empty());
    // Before the menus close, the world drops its control debug panel.
    game->BeforeMenusClose();
    EXPECT_EQ(game->GetControlDebug(), nullptr);
}

} // namespace
} // namespace Corvel::Worlds::Tests
