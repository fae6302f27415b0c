// The game's common menus on the shipped layouts: a new profile made in the login menu
// starts with the first-start flag and leads to StartGame; after "change language" the
// login menu opens on the languages and the flag goes back to 0; the technical settings
// of a first start have no profile section and no close button, and confirming them
// clears the flag and leads to StartMenu; the way back to the start screen always asks
// for a 400 x 500 window.

#include "toolbox/ui/MenuTestSupport.h"

#include "core/tasks/Task.h"
#include "game/tasks/BackToStartup.h"
#include "game/tasks/CommonMenuManager.h"
#include "game/tasks/GameMenus.h"
#include "game/tasks/StartGame.h"
#include "game/tasks/StartMenu.h"
#include "game/tasks/profiles/CorvelleExtension.h"
#include "gui/surfaces/widgets/Box.h"
#include "gui/surfaces/widgets/CheckBox.h"
#include "gui/surfaces/widgets/DropDownList.h"
#include "gui/surfaces/widgets/Popup.h"
#include "gui/surfaces/widgets/List.h"
#include "io/profiles/LanguageExtension.h"

#include <memory>
#include <string>
#include <vector>

namespace Corvel::Tests
{
namespace
{

using Skein::Surfaces::List;
using Skein::Surfaces::Surface;
using Skein::Tests::ToUtf8;
using Tasks::Profiles::CorvelleExtension;

// What the menus queued, by kind.
struct Queued
{
    int startGame = 0;
    int startMenu = 0;
    void Take(Korvane::Tasks::Task* task)
    {
        std::unique_ptr<Korvane::Tasks::Task> owned(task);
        startGame += dynamic_cast<Tasks::StartGame*>(task) != nullptr;
        startMenu += dynamic_cast<Tasks::StartMenu*>(task) != nullptr;
    }
};

class RecordingLogin : public Tasks::LoginMenu
{
public:
    RecordingLogin(Surface* parent, Queued& queued) : Tasks::LoginMenu(parent), queued(queued) {}

protected:
    void QueueTask(Korvane::Tasks::Task* task) override { queued.Take(task); }

private:
    Queued& queued;
};

class RecordingTechnical : public Tasks::TechnicalSettings
{
public:
    RecordingTechnical(Surface* parent, Queued& queued) : Tasks::TechnicalSettings(parent), queued(queued) {}

protected:
    void QueueTask(Korvane::Tasks::Task* task) override { queued.Take(task); }

private:
    Queued& queued;
};

class GameFlow : public Toolbox::Tests::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        UseShippedUi();
        UseProfilesAndLanguages();
        environment->SetCommonMenuManager(std::make_unique<Tasks::CommonMenuManager>());
        environment->GetCommonMenuManager()->SetMenuParent(desktop.get());
    }
    // The game registers its own flags beside the engine's extensions.
    void StartGameProfiles()
    {
        StartProfiles();
        profiles->RegisterExtension(CorvelleExtension::Name, std::make_unique<CorvelleExtension>());
        profiles->Select(Korvane::Core::Profile::DefaultProfile);
    }
    CorvelleExtension& Corvelle()
    {
        return *dynamic_cast<CorvelleExtension*>(profiles->FindExtension(CorvelleExtension::Name));
    }
    Surface* Part(Toolbox::UI::Menu* menu, std::u16string_view name)
    {
        return menu->GetWindow() ? menu->GetWindow()->FindByName(name) : nullptr;
    }
    std::string Saved(const std::string& name) { return ReadHostFile("user/" + name + ".user"); }

    Queued queued;
};

TEST_F(GameFlow, ANewProfileStartsWithTheFirstStartFlagAndLeadsToStartGame)
{
    StartGameProfiles();
    auto* menu = new RecordingLogin(desktop.get(), queued);
    Step();
    ASSERT_NE(menu->GetWindow(), nullptr);
    EXPECT_FALSE(menu->IsInLanguageChoice());
    ClickOn(static_cast<List*>(Part(menu, u"LanguageList"))->FindElement(u"English")->surface);
    ClickOn(Part(menu, u"Name"));
    Type(u"Aurel");
    Step();
    ClickOn(Part(menu, u"Create"));
    Step();
    EXPECT_EQ(queued.startGame, 1);
    EXPECT_EQ(ToUtf8(profiles->DisplayName()), "Aurel");
    EXPECT_TRUE(Corvelle().isFirstStart);
    std::string saved = Saved("Aurel");
    EXPECT_NE(saved.find("<FirstStart Type=\"Int\" Value=\"1\"/>"), std::string::npos) << saved;
}

TEST_F(GameFlow, AfterChangeLanguageTheLoginOpensOnTheLanguagesAndTheFlagIsCleared)
{
    StartGameProfiles();
    AddProfile(u"Aurel");
    profiles->RegisterExtension(CorvelleExtension::Name, std::make_unique<CorvelleExtension>());
    profiles->Select(u"Aurel");
    // The technical settings' "change language" leaves this behind (an IntArray counts
    // by its first element).
    profiles->CommonSettings().SetIntAt("Internal/JustChangeUserLanguage", 0, 1);

    auto* menu = new RecordingLogin(desktop.get(), queued);
    Step();
    ASSERT_NE(menu->GetWindow(), nullptr);
    EXPECT_TRUE(menu->IsInLanguageChoice());
    EXPECT_TRUE(Part(menu, u"LanguageSelect")->IsShown());
    EXPECT_FALSE(Part(menu, u"UserSelect")->IsShown());
    EXPECT_EQ(profiles->CommonSettings().IntOf("Internal/JustChangeUserLanguage", -1), 0);

    // The picked language is the current profile's, and play goes on with that profile.
    ClickOn(static_cast<List*>(Part(menu, u"LanguageList"))->FindElement(u"German")->surface);
    Step();
    EXPECT_EQ(queued.startGame, 1);
    EXPECT_FALSE(Part(menu, u"NewUserSelect")->IsShown()) << "no new user is made";
    auto* language = dynamic_cast<Korvane::Core::Profiles::LanguageExtension*>(profiles->FindExtension("Language"));
    EXPECT_EQ(ToUtf8(language->language), "German");
    EXPECT_NE(Saved("Aurel").find("German"), std::string::npos);
    EXPECT_EQ(ToUtf8(desktop->Translate(u"#Users/CreateButton")), "Anlegen");

    // The next login menu is the ordinary one again.
    auto* next = new RecordingLogin(desktop.get(), queued);
    Step();
    EXPECT_FALSE(next->IsInLanguageChoice());
    EXPECT_TRUE(Part(next, u"UserSelect")->IsShown());
}

TEST_F(GameFlow, TheFirstStartsTechnicalSettingsLeadToPlayOnce)
{
    StartGameProfiles();
    AddProfile(u"Aurel");
    profiles->RegisterExtension(CorvelleExtension::Name, std::make_unique<CorvelleExtension>());
    profiles->Select(u"Aurel");
    ASSERT_TRUE(Corvelle().isFirstStart);
    Corvelle().subtitleMode = false;

    auto* menu = new RecordingTechnical(desktop.get(), queued);
    Steps(2);
    ASSERT_NE(menu->GetWindow(), nullptr);
    EXPECT_TRUE(menu->IsFirstStartForm());
    EXPECT_EQ(Part(menu, u"ProfileSettings"), nullptr);
    auto* audio = dynamic_cast<Skein::Surfaces::Box*>(Part(menu, u"AudioSettings"));
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->IsCollapsed());
    // The window closes up over the folded and removed sections: the commit button sits
    // one margin below the sound box's header.
    Skein::Surfaces::Surface* commit = Part(menu, u"CommitAllChanges");
    ASSERT_NE(commit, nullptr);
    EXPECT_EQ(commit->GetPlace().y, audio->GetPlace().Bottom() + audio->GetPlace().x);
    EXPECT_GE(menu->GetWindow()->GetPlace().height, 300) << "not below the window's minimum";
    EXPECT_EQ(menu->GetWindow()->GetDesktopRect().Bottom() - commit->GetDesktopRect().Bottom(), 16);
    Skein::Surfaces::Surface* close = menu->GetWindow()->GetPart(u"Close");
    EXPECT_TRUE(close == nullptr || !close->IsShown()) << "the first start's form cannot be closed";
    Skein::Surfaces::Surface* cancel = Part(menu, u"Cancel");
    EXPECT_TRUE(cancel == nullptr || !cancel->IsShown()) << "nor left without a confirmation";
    auto* subtitles = dynamic_cast<Skein::Surfaces::CheckBox*>(Part(menu, u"SubtitlesEnabled"));
    ASSERT_NE(subtitles, nullptr);
    EXPECT_NE(subtitles->GetState(), Skein::Surfaces::CheckBox::State::Checked);

    ClickOn(Part(menu, u"CommitAllChanges"));
    Steps(3);
    EXPECT_EQ(queued.startMenu, 1);
    EXPECT_FALSE(Corvelle().isFirstStart);
    std::string saved = Saved("Aurel");
    EXPECT_NE(saved.find("<FirstStart Type=\"Int\" Value=\"0\"/>"), std::string::npos) << saved;

    // Later starts show the whole menu, and confirming it does not start play again.
    auto* later = new RecordingTechnical(desktop.get(), queued);
    Steps(2);
    ASSERT_NE(later->GetWindow(), nullptr);
    EXPECT_FALSE(later->IsFirstStartForm());
    EXPECT_NE(Part(later, u"ProfileSettings"), nullptr);
    auto* laterSubtitles = dynamic_cast<Skein::Surfaces::CheckBox*>(Part(later, u"SubtitlesEnabled"));
    ASSERT_NE(laterSubtitles, nullptr);
    EXPECT_NE(laterSubtitles->GetState(), Skein::Surfaces::CheckBox::State::Checked);
    ClickOn(laterSubtitles);
    ClickOn(Part(later, u"CommitAllChanges"));
    Steps(3);
    EXPECT_EQ(queued.startMenu, 1);
    EXPECT_TRUE(Corvelle().subtitleMode);
    saved = Saved("Aurel");
    EXPECT_NE(saved.find("<SubtitleMode Type=\"Int\" Value=\"1\"/>"), std::string::npos) << saved;
}

// A drop-down's list floats over the first start's closed-up window: opening it neither
// grows the window nor moves what is below the list.
TEST_F(GameFlow, TheFirstStartsWindowKeepsItsSizeWhileADropDownIsOpen)
{
    StartGameProfiles();
    AddProfile(u"Aurel");
    profiles->RegisterExtension(CorvelleExtension::Name, std::make_unique<CorvelleExtension>());
    profiles->Select(u"Aurel");
    auto* menu = new RecordingTechnical(desktop.get(), queued);
    Steps(2);
    ASSERT_NE(menu->GetWindow(), nullptr);
    ASSERT_TRUE(menu->IsFirstStartForm());
    Skein::Surfaces::Surface* window = menu->GetWindow();
    Skein::Drawing::Rect closed = window->GetDesktopRect();
    Skein::Surfaces::Surface* commit = Part(menu, u"CommitAllChanges");
    ASSERT_NE(commit, nullptr);
    Skein::Drawing::Rect commitClosed = commit->GetDesktopRect();

    for (const char16_t* name : {u"SelectWindowResolution", u"AntialisingQuality"})
    {
        SCOPED_TRACE(ToUtf8(name));
        auto* list = dynamic_cast<Skein::Surfaces::DropDownList*>(Part(menu, name));
        ASSERT_NE(list, nullptr);
        ClickOn(list);
        Steps(3);
        Skein::Surfaces::Popup* popup = list->GetPopup();
        ASSERT_NE(popup, nullptr) << "the list did not open";
        ASSERT_TRUE(popup->IsShown());
        Skein::Drawing::Rect open = window->GetDesktopRect();
        EXPECT_EQ(open.width, closed.width);
        EXPECT_EQ(open.height, closed.height) << "the window grew while the list is open";
        EXPECT_EQ(open.y, closed.y);
        EXPECT_EQ(commit->GetDesktopRect().y, commitClosed.y);
        // The list shows whole, below its field.
        Skein::Drawing::Rect shown = popup->GetDesktopRect();
        EXPECT_EQ(shown.y, list->GetDesktopRect().Bottom());
        EXPECT_GT(shown.height, 0);

        // Choosing the last element closes the list; the window stays as it was.
        ASSERT_NE(list->GetSelectionList(), nullptr);
        Skein::Surfaces::List::Element* element =
            list->GetSelectionList()->FindElement(list->GetElementNames().back());
        ASSERT_NE(element, nullptr);
        ClickOn(element->surface);
        Steps(3);
        EXPECT_EQ(list->GetPopup(), nullptr) << "choosing did not close the list";
        Skein::Drawing::Rect after = window->GetDesktopRect();
        EXPECT_EQ(after.height, closed.height);
        EXPECT_EQ(after.y, closed.y);
        EXPECT_EQ(commit->GetDesktopRect().y, commitClosed.y);
    }
}

TEST_F(GameFlow, TheWayBackAlwaysAsksForTheStartScreensWindow)
{
    StartGameProfiles();
    Korvane::Core::Root* root = Korvane::Core::Root::Get();
    {
        // Whatever the profile asked for last.
        Korvane::Collections::KeyValues edits("Settings");
        edits.SetInt("Graphical/Resolution/Window Width", 1180);
        edits.SetInt("Graphical/Resolution/Window Height", 924);
        edits.SetInt("Graphical/Resolution/Full Screen", 1);
        root->EditSettings(edits);
    }
    Tasks::BackToStartup task;
    task.Run();
    {
        Korvane::Threads::Guard guard(root->GetSettingsLock());
        Korvane::Collections::KeyValues* edited = root->GetEditedSettings();
        ASSERT_NE(edited, nullptr);
        EXPECT_EQ(edited->IntOf("Graphical/Resolution/Window Width", -1), 400);
        EXPECT_EQ(edited->IntOf("Graphical/Resolution/Window Height", -1), 500);
        EXPECT_EQ(edited->IntOf("Graphical/Resolution/Full Screen", -1), 0);
    }
    // The login menu opens (the game's own).
    Step();
    EXPECT_NE(dynamic_cast<Tasks::LoginMenu*>(environment->GetCommonMenuManager()->GetLoginMenu()), nullptr);
}

} // namespace
} // namespace Corvel::Tests
