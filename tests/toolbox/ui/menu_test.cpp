// The menu base: loading a layout through the file manager, the two load errors, the
// close path from a request through the window's "OnClose" to the menu's deletion, and
// a close requested while the menu is still loading.

#include "MenuTestSupport.h"

#include "core/debug/Exception.h"
#include "gui/surfaces/Active.h"

#include <vector>

namespace Toolbox::Tests
{
namespace
{

using Skein::Surfaces::Surface;
using Skein::Surfaces::Window;
using UI::Menu;

// The layout has a sibling node before TestMenu, so the menu has to pick its node by name.
// TestMenu has two top-level windows: the first, "First", becomes the menu's window, and "Second"
// is still built under the desktop.
const char* const TwoWindows = R"(<Menus>
  <Other/>
  <TestMenu>
    <Window ID="First">
      <Alignment Position="20 20 auto auto" Dimensions="200 120"/>
      <Window><Appearance Titlebar="true" CloseButton="true" Title="First"/></Window>
      <Surface Type="Active" ID="Ok"><Alignment Position="10 10 auto auto" Dimensions="60 20"/></Surface>
    </Window>
    <Window ID="Second"><Alignment Position="300 20 auto auto" Dimensions="100 100"/></Window>
  </TestMenu>
</Menus>)";

// Records what happens to it in a shared log, which outlives it.
class RecordingMenu : public Menu
{
public:
    // The log is held by reference, so each test declares it before creating the menu. The
    // destructor writes to it when a later step deletes the menu.
    RecordingMenu(Surface* parent, std::u16string path, std::u16string node, std::vector<std::string>& log)
        : Menu(parent, path, node), log(log)
    {
    }
    ~RecordingMenu() override { log.push_back("deleted"); }
    void Loaded() override { log.push_back("loaded"); }
    void Closed() override { log.push_back("closed"); }
    void HandleEvent(Surface* sender, std::u16string_view type,
                     Korvane::Collections::KeyValues* values) override
    {
        if (type == u"OnPressed")
            log.push_back("pressed " + Skein::Tests::ToUtf8(sender->GetName()));
        // Logging comes before the base call, and forwarding keeps the menu's own event handling,
        // which the close path below goes through.
        Menu::HandleEvent(sender, type, values);
    }
    using Menu::Listen;

private:
    std::vector<std::string>& log;
};

TEST_F(MenuTest, LoadsEveryWindowOfItsNodeAndClosesThroughTheWindow)
{
    WriteLayout("Test.xml", TwoWindows);
    std::vector<std::string> log;
    auto* menu = new RecordingMenu(desktop.get(), u"./data/ui/Test.xml", u"TestMenu", log);
    // Construction only schedules the load. The state stays Created and there is no window until
    // the first step runs it.
    EXPECT_EQ(menu->GetState(), Menu::Created);
    EXPECT_EQ(menu->GetWindow(), nullptr);
    Step();
    ASSERT_NE(menu->GetWindow(), nullptr);
    EXPECT_EQ(menu->GetWindow()->GetName(), u"First");
    EXPECT_NE(desktop->FindByName(u"Second"), nullptr);
    EXPECT_EQ(menu->GetState(), Menu::Open);
    EXPECT_EQ(log, (std::vector<std::string>{"loaded"}));

    // A part the menu listens to.
    menu->Listen(menu->GetWindow()->FindByName(u"Ok"), u"OnPressed");
    // The earlier Listen call is what routes this press to HandleEvent, which logs the sender's
    // name.
    ClickOn(menu->GetWindow()->FindByName(u"Ok"));
    EXPECT_EQ(log.back(), "pressed Ok");

    // The window's close button: "OnClose" reaches the menu, which forgets the window,
    // retires and is deleted by a later walk; the window destroys itself.
    ClickClose(menu->GetWindow());
    // Two steps are enough to carry the close to the menu and then to the walk that deletes it.
    // Closed is logged before the destructor runs.
    Steps(2);
    EXPECT_EQ(log, (std::vector<std::string>{"loaded", "pressed Ok", "closed", "deleted"}));
    EXPECT_EQ(desktop->FindByName(u"First"), nullptr);
    EXPECT_EQ(environment->RetiredCount(), 0u);
}

TEST_F(MenuTest, ACloseRequestedWhileLoadingClosesRightAfterTheWindowIsBuilt)
{
    WriteLayout("Test.xml", TwoWindows);
    std::vector<std::string> log;
    auto* menu = new RecordingMenu(desktop.get(), u"./data/ui/Test.xml", u"TestMenu", log);
    menu->RequestClose();
    // The request comes before the first step, so there is no window to close yet. The menu
    // records the request in a state of its own instead of closing.
    EXPECT_EQ(menu->GetState(), Menu::CloseRequestedWhileLoading);
    EXPECT_TRUE(environment->IsTimed(menu)) << "scheduled at once, inactive until loaded";
    environment->RunTimedUpdates();
    EXPECT_TRUE(log.empty()) << "the walk leaves a loading menu alone";

    Frame(-1, -1); // the deferred load
    EXPECT_EQ(log, (std::vector<std::string>{"loaded"}));
    // When the load finishes, the pending request becomes Closing at once, and the window "First"
    // is already built.
    EXPECT_EQ(menu->GetState(), Menu::Closing);
    ASSERT_NE(desktop->FindByName(u"First"), nullptr);

    Steps(3);
    EXPECT_EQ(log, (std::vector<std::string>{"loaded", "closed", "deleted"}));
    EXPECT_EQ(desktop->FindByName(u"First"), nullptr);
}

TEST_F(MenuTest, ARequestedCloseOfAnOpenMenuAndAMenuWithoutLayout)
{
    std::vector<std::string> log;
    // With an empty path and node no file is read, yet the load still runs and Loaded is logged.
    auto* empty = new RecordingMenu(desktop.get(), u"", u"", log);
    Step();
    ASSERT_NE(empty->GetWindow(), nullptr) << "no layout: an empty window";
    EXPECT_EQ(empty->GetWindow()->GetParent(), desktop.get());
    empty->RequestClose();
    // A request made while the menu is still loading waits in its own state; a request on an open
    // menu goes straight to Closing.
    EXPECT_EQ(empty->GetState(), Menu::Closing);
    Steps(3);
    EXPECT_EQ(log, (std::vector<std::string>{"loaded", "closed", "deleted"}));
    EXPECT_TRUE(desktop->GetChildren().empty());
}

TEST_F(MenuTest, LayoutErrorsNameThePath)
{
    WriteLayout("Test.xml", TwoWindows);
    struct Case
    {
        std::u16string path;
        std::u16string node;
        std::string inner;
    };
    // In the first case the file exists but the node does not. In the second the file is absent,
    // and its empty inner text means only that an inner error exists is checked.
    for (const Case& c : std::vector<Case>{
             {u"./data/ui/Test.xml", u"Missing", "Cannot find node by name of «./data/ui/Test.xml»"},
             {u"./data/ui/Absent.xml", u"TestMenu", ""}})
    {
        std::vector<std::string> log;
        Menu* menu = new RecordingMenu(desktop.get(), c.path, c.node, log);
        // Load is called directly rather than by a step, so its error reaches the test. The next
        // assertion requires that it threw.
        std::unique_ptr<Korvane::Debug::Exception> error = Skein::Tests::Thrown([&] { menu->Load(); });
        ASSERT_NE(error, nullptr);
        // The outer message names the path in both cases, whichever lookup failed.
        EXPECT_EQ(Skein::Tests::ToUtf8(error->GetMessage()),
                  "Cannot load Menu from the .xml file: «" + Skein::Tests::ToUtf8(c.path) + "»");
        EXPECT_EQ(std::string(error->GetFile()), "No file info");
        ASSERT_NE(error->Inner(), nullptr);
        if (!c.inner.empty())
        {
            EXPECT_EQ(Skein::Tests::ToUtf8(error->Inner()->GetMessage()), c.inner);
        }
        // A failed load leaves the window null, so the menu has nothing to tear down when it is
        // deleted by hand.
        EXPECT_EQ(menu->GetWindow(), nullptr);
        // A failed load ends the program; no frame runs the deferred load after this.
        delete menu;
    }
}

} // namespace
} // namespace Toolbox::Tests
