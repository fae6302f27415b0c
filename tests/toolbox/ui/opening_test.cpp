// The editor's opening menu on its shipped layout, and the technical menu's two
// questions: each hides the window and asks; "No" brings the window back, "Yes" acts.

#include "MenuTestSupport.h"

#include "core/events/Listener.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/ui/LoginMenu.h"
#include "toolbox/ui/OpeningMenu.h"
#include "toolbox/ui/TechnicalSettings.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace Toolbox::Tests
{
namespace
{

using Skein::Surfaces::Surface;
using Skein::Tests::ToUtf8;

class CloseCounter : public Korvane::Events::SmartListener
{
public:
    ~CloseCounter() override { Disconnect(nullptr); }
    void Invoke(Korvane::Events::Event*, Korvane::Collections::KeyValues*) override { ++count; }
    int count = 0;
};

class MoreMenus : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        UseShippedUi();
        UseProfilesAndLanguages();
        dictionary->SelectLanguage(u"English");
        dictionary->LoadGroup(u"Menus");
        environment->SetCommonMenuManager(std::make_unique<Core::CommonMenuManager>());
        environment->GetCommonMenuManager()->SetMenuParent(desktop.get());
        Korvane::Core::Root::Get()->CloseRequested().Subscribe(&closes);
    }
    void TearDown() override
    {
        closes.Disconnect(nullptr);
        MenuTest::TearDown();
    }
    // The window of the first open message box.
    Surface* Box() { return desktop->FindByName(u"MessageBox"); }

    CloseCounter closes;
};

TEST_F(MoreMenus, TheOpeningMenuShowsTheGameAndAsksBeforeQuitting)
{
    Korvane::Core::Root* root = Korvane::Core::Root::Get();
    {
        Korvane::Threads::Guard guard(root->GetSettingsLock());
        root->GetSettings()->SetWString("Game/Name", u"Corvelle");
    }
    auto* menu = new UI::OpeningMenu(desktop.get());
    Step();
    ASSERT_NE(menu->GetWindow(), nullptr);
    Surface* window = menu->GetWindow();
    EXPECT_EQ(ToUtf8(UI::GetPartText(window->FindByName(u"GameName"))), "Corvelle");
    EXPECT_EQ(ToUtf8(UI::GetPartText(window->FindByName(u"BuildTime"))).rfind("Built ", 0), 0u);
    EXPECT_TRUE(window->FindByName(u"ModelManager")->HasAdjective(u"Disabled")) << "no model viewer in the program";

    ClickOn(window->FindByName(u"Quit"));
    Step(); // the box loads in the next frame
    ASSERT_NE(Box(), nullptr);
    ClickOn(Box()->FindByName(u"No"));
    Steps(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // the menu looks every 50 ms
    Steps(2);
    EXPECT_EQ(closes.count, 0);
    EXPECT_EQ(Box(), nullptr);
    ClickOn(window->FindByName(u"Quit"));
    Step(); // the box loads in the next frame
    ASSERT_NE(Box(), nullptr);
    ClickOn(Box()->FindByName(u"Yes"));
    Steps(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Steps(2);
    EXPECT_EQ(closes.count, 1);
    {
        Korvane::Threads::Guard guard(root->GetSettingsLock());
        root->GetSettings()->Lookup("Game/Name", false)->ClearValue();
    }
    menu->RequestClose();
    Steps(3);
}

TEST_F(MoreMenus, TheTechnicalMenuAsksBeforeDeletingThePlayer)
{
    AddProfile(u"Aurel");
    profiles->Select(u"Aurel");
    Core::CommonMenuManager& manager = *environment->GetCommonMenuManager();
    manager.OpenTechnicalMenu();
    Steps(2);
    auto* menu = dynamic_cast<UI::TechnicalSettings*>(manager.GetTechnicalMenu());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->GetWindow(), nullptr);
    Surface* window = menu->GetWindow();

    // "No": the window comes back, the player stays.
    ClickOn(window->FindByName(u"Delete"));
    EXPECT_FALSE(window->IsShown());
    Step();
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(ToUtf8(UI::GetPartText(Box()->FindByName(u"Message"))), "#Menu/Settings/DeleteUserConfirm");
    ClickOn(Box()->FindByName(u"No"));
    Steps(3);
    // The menu looks every 100 ms (its first look after the change to 100 ms comes later).
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    Steps(2);
    EXPECT_TRUE(window->IsShown()) << environment->IsTimed(menu) << " period " << menu->GetPeriod() << " state "
                                   << menu->GetState() << " box " << (Box() != nullptr);
    EXPECT_TRUE(std::filesystem::exists("user/Aurel.user"));

    // "Yes": the profile goes and the menu closes.
    ClickOn(window->FindByName(u"Delete"));
    Step();
    ASSERT_NE(Box(), nullptr);
    ClickOn(Box()->FindByName(u"Yes"));
    Steps(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    Steps(4);
    EXPECT_FALSE(std::filesystem::exists("user/Aurel.user"));
    EXPECT_TRUE(profiles->Names().empty());
    EXPECT_FALSE(manager.IsTechnicalMenuOpen());
    EXPECT_TRUE(desktop->GetChildren().empty());
}

} // namespace
} // namespace Toolbox::Tests
