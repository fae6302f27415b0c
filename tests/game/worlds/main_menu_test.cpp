// The day and night main menus on a real desktop with the shipped layout and style sheet:
// only the start while "ShowChapters" is unset, the chapter list once it is set (or once
// the player asks for it), the chapter pictures following the mouse, one choice per
// menu, the fade in and out following the manager's wish, and the close on request.

#include "game/tasks/profiles/CorvelleExtension.h"
#include "game/worlds/MainMenu.h"
#include "game/worlds/MainMenuState.h"
#include "game/worlds/ui/WorldPauseMenu.h"
#include "tests/toolbox/ui/MenuTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace Corvel::Worlds::Tests
{
namespace
{

using MENUMANAGER_CPP::MMUI;
using Skein::Surfaces::Surface;

// The real menu, with the profile flags and saves in the test's hands.
class WatchedMainMenu : public MMUI
{
public:
    // The three references point at the fixture's own members, which outlive every menu a test
    // opens; they let the test set the profile flags beforehand and read the saves and the
    // deletion afterwards.
    WatchedMainMenu(Surface* parent, bool night, std::shared_ptr<MainMenuState> state,
                    Tasks::Profiles::CorvelleExtension& extension, int& saves, bool& deleted)
        : MMUI(parent, night, std::move(state)), extension(extension), saves(saves),
          deleted(deleted)
    {
    }
    // The menu is created with new and is never deleted by the fixture, so this flag is the test's
    // only sign that closing made the menu delete itself.
    ~WatchedMainMenu() override { deleted = true; }

protected:
    // Both overrides send the menu's profile reads and writes to the fixture: showChapters set
    // before Open decides which layout shows, and each SaveProfile call adds one to `saves`.
    Tasks::Profiles::CorvelleExtension* GetExtension() override { return &extension; }
    void SaveProfile() override { ++saves; }

private:
    Tasks::Profiles::CorvelleExtension& extension;
    int& saves;
    bool& deleted;
};

class MainMenuTest : public Toolbox::Tests::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        UseShippedUi();
        // Loaded after the shipped UI so the world menus get their style sheet; the fade and
        // picture timings below are checked against it.
        desktop->LoadStyle(u"./data/ui/World Menus.cps");
        state = std::make_shared<MainMenuState>();
    }

    // Two steps take the new menu from creation to its Open state; the fixture keeps only a raw
    // pointer.
    MMUI* Open(bool night)
    {
        menu = new WatchedMainMenu(desktop.get(), night, state, extension, saves, deleted);
        Steps(2);
        EXPECT_EQ(menu->GetState(), Toolbox::UI::Menu::Open);
        return menu;
    }

    Surface* Part(const char16_t* name) { return desktop->FindByName(name); }
    // A part missing from the desktop counts as not shown, so checks on parts of the other layout
    // simply fail instead of crashing.
    bool Shown(const char16_t* name)
    {
        Surface* part = Part(name);
        return part && part->IsShown();
    }

    std::shared_ptr<MainMenuState> state;
    Tasks::Profiles::CorvelleExtension extension;
    int saves = 0;
    bool deleted = false;
    MMUI* menu = nullptr;
};

TEST_F(MainMenuTest, WithoutShowChaptersTheDayMenuOffersOnlyTheStart)
{
    Open(false);
    EXPECT_TRUE(Shown(u"NoChapters"));
    EXPECT_FALSE(Shown(u"Chapters"));
    EXPECT_EQ(Part(u"MainMenu")->GetOpacity(), 0) << "invisible until the manager wants it";

    ClickOn(Part(u"StartFromStartInitial"));
    // The start entry is choice 0 and neither turns on showChapters nor saves the profile.
    EXPECT_EQ(state->GetChoice(), 0);
    EXPECT_FALSE(extension.showChapters);
    EXPECT_EQ(saves, 0);
}

TEST_F(MainMenuTest, AskingForTheChaptersShowsThemForGood)
{
    Open(false);
    // Asking for the chapters is no choice: it sets showChapters and saves once, and GetChoice
    // stays empty.
    ClickOn(Part(u"SelectUseChapters"));
    EXPECT_FALSE(Shown(u"NoChapters"));
    EXPECT_TRUE(Shown(u"Chapters"));
    EXPECT_TRUE(extension.showChapters);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(state->GetChoice()) << "no choice yet";
}

TEST_F(MainMenuTest, WithShowChaptersEachChapterShowsItsPictureAndOnlyTheFirstChoiceCounts)
{
    extension.showChapters = true;
    Open(false);
    Frame(-1, -1, 400); // the pictures fade in and out
    EXPECT_FALSE(Shown(u"NoChapters"));
    EXPECT_TRUE(Shown(u"Chapters"));
    EXPECT_TRUE(Shown(u"ChapterIcon0"));
    for (const char16_t* icon :
         {u"ChapterIcon1", u"ChapterIcon2", u"ChapterIcon3", u"ChapterIcon4"})
        EXPECT_FALSE(Shown(icon));

    // The pointer rests 10 px inside the third chapter's button; the two steps move it there
    // before the long frame lets the pictures swap.
    Skein::Drawing::Rect third = Part(u"StartFromChapter3")->GetDesktopRect();
    Step(float(third.x + 10), float(third.y + 10));
    Step(float(third.x + 10), float(third.y + 10));
    Frame(float(third.x + 10), float(third.y + 10), 400);
    EXPECT_TRUE(Shown(u"ChapterIcon3"));
    EXPECT_FALSE(Shown(u"ChapterIcon0"));

    ClickOn(Part(u"StartFromChapter3"));
    ClickOn(Part(u"StartFromChapter1"));
    EXPECT_EQ(state->GetChoice(), 3) << "the second press is ignored";
}

TEST_F(MainMenuTest, TheNightMenuMakesItsChoiceWithBackToDay)
{
    Open(true);
    ASSERT_NE(Part(u"MainMenuNight"), nullptr);
    ClickOn(Part(u"BackToDay"));
    EXPECT_EQ(state->GetChoice(), 0);
}

TEST_F(MainMenuTest, TheMenuFadesAsTheManagerWishesAndClosesWhenAsked)
{
    Open(false);
    Surface* window = Part(u"MainMenu");
    // In over five seconds, out over one.
    state->SetShow(true);
    Step();
    EXPECT_TRUE(menu->IsShown());
    Frame(-1, -1, 2500);
    // 2500 of the 5000 ms fade-in gives about half of 255, so 128 within 8.
    EXPECT_NEAR(window->GetOpacity(), 128, 8);
    Frame(-1, -1, 2600);
    // 2500 + 2600 = 5100 ms passes the five seconds, so the opacity stops at full 255.
    EXPECT_EQ(window->GetOpacity(), 255);
    state->SetShow(false);
    Step();
    // The shown flag follows the state at once, while the opacity only falls over the following
    // second.
    EXPECT_FALSE(menu->IsShown());
    Frame(-1, -1, 500);
    // 500 of the 1000 ms fade-out leaves about half of 255 again.
    EXPECT_NEAR(window->GetOpacity(), 128, 8);
    Frame(-1, -1, 600);
    EXPECT_EQ(window->GetOpacity(), 0);

    // Closing goes through the shared state; the window fades out, is removed from the desktop,
    // and the menu deletes itself.
    state->RequestClose();
    Steps(2);
    Frame(-1, -1, 500); // the window fades out as it closes
    Steps(2);
    EXPECT_EQ(Part(u"MainMenu"), nullptr) << "the window is gone";
    EXPECT_TRUE(deleted);
}

TEST_F(MainMenuTest, ThePauseMenuAsksForTheMainMenuOrToResume)
{
    // The pause menu is also created with new and closed through RequestClose at the end; each
    // Take call returns its request once and clears it.
    auto* pause = new UI::WorldPauseMenu(desktop.get());
    Steps(2);
    pause->SetShown(true);
    Step();
    Frame(-1, -1, 300);
    ClickOn(Part(u"ButtonMainMenu"));
    EXPECT_TRUE(pause->TakeMainMenuRequest());
    EXPECT_FALSE(pause->TakeMainMenuRequest()) << "read and cleared";
    EXPECT_FALSE(pause->TakeResumeRequest());

    ClickOn(Part(u"ButtonResume"));
    EXPECT_TRUE(pause->TakeResumeRequest());
    EXPECT_FALSE(pause->TakeMainMenuRequest());
    pause->RequestClose();
    Steps(2);
}

} // namespace
} // namespace Corvel::Worlds::Tests
