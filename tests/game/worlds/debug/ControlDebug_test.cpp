// The developer's "Controlled Characters" panel on a real desktop, fed with the
// controlled characters of a real scene: the list of characters, the chosen character's
// gestures with their keys following its current gesture, a new list after a scene
// change (where pointers that are no entities of the active scene are never followed),
// and nothing at all outside developer mode.

#include "game/control/ControlledCharacter.h"
#include "game/worlds/debug/ControlDebug.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/widgets/DropDownList.h"
#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/List.h"
#include "gui/surfaces/widgets/Window.h"
#include "io/profiles/DevExtension.h"
#include "io/profiles/Profile.h"
#include "platform/input/KeyRecord.h"
#include "platform/input/builder/Port.h"
#include "platform/input/keys/Normal.h"
#include "tests/game/control/ControlTestSupport.h"
#include "tests/game/entities/GameSceneSupport.h"
#include "toolbox/entities/interfaces/ControlInput.h"

#include <gtest/gtest.h>

namespace Corvel::Worlds::Tests
{
namespace
{

using Debug::ControlDebug;
using Skein::Surfaces::DropDownList;
using Skein::Surfaces::Label;
using Skein::Surfaces::Surface;
using Skein::Surfaces::Window;
using Toolbox::Entities::Base::IEntity;

class ControlDebugTest : public GameScene
{
protected:
    void SetUp() override
    {
        GameScene::SetUp();
        WriteHostFile("m.xml", Korvane::Tests::FixtureText("small.movements.xml"));
        WriteHostFile("t.xml", Korvane::Tests::FixtureText("small.thoughts.xml"));
        const std::string character = "<AnimatedEntity/><Control movements=\"./m.xml\" "
                                      "thoughts=\"./t.xml\" subtitles=\"subtitles\"/></Entity>";
        scene = LoadEntities(
            "kitchen", "<Entity type=\"TestProbe\" id=\"subtitles\"/>"
                       "<Entity type=\"TestProbe\" id=\"table\"/>"
                       "<Entity type=\"AnimatedEntityCV\" id=\"glass\"><AnimatedEntity/></Entity>"
                       "<Entity type=\"ControlledCharacter\" id=\"aurel\">" +
                           character + "<Entity type=\"ControlledCharacter\" id=\"hero\">" +
                           character);
        desktop = std::make_unique<Skein::Surfaces::Desktop>(files.get(), nullptr);
        desktop->SetSize(640, 480);
        Korvane::Input::Builder::Connect(buttons.Output(), desktop->ButtonInput());
    }

    void TearDown() override
    {
        desktop.reset();
        GameScene::TearDown();
    }

    // The scene's characters and, first, an entity of another type.
    std::vector<IEntity*> WorldList()
    {
        std::vector<IEntity*> list{scene->FindByName(std::u16string(u"table"))};
        scene->FindByType(list, u"ControlledCharacter");
        return list;
    }

    // A frame of the GUI; a click is a press in one frame and a release in the next.
    void GuiFrame(float x = 1, float y = 1)
    {
        desktop->SetCursor(x, y);
        desktop->FrameUpdate(16);
    }
    void Button(std::uint8_t transition)
    {
        Korvane::Input::KeyRecord record{0, transition, nullptr};
        buttons.Accept(buttons.Input(), &record);
    }
    void Click(const Surface* surface)
    {
        ASSERT_NE(surface, nullptr);
        auto place = surface->GetDesktopRect();
        float x = float(place.x + place.width / 2);
        float y = float(place.y + place.height / 2);
        GuiFrame(x, y);
        Button(Korvane::Input::KeyState::Pressed);
        GuiFrame(x, y);
        Button(Korvane::Input::KeyState::Released);
        GuiFrame(x, y);
    }

    Window* Panel() { return dynamic_cast<Window*>(desktop->FindByName(ControlDebug::WindowName)); }
    std::u16string Text(const char16_t* name)
    {
        auto* label = dynamic_cast<Label*>(Panel()->FindByName(name));
        return label ? label->GetText() : u"<missing>";
    }
    DropDownList* Characters()
    {
        return dynamic_cast<DropDownList*>(Panel()->FindByName(u"Characters"));
    }
    // "name key" for every gesture row, in order.
    std::vector<std::u16string> Rows()
    {
        std::vector<std::u16string> rows;
        Surface* holder = Panel()->FindByName(u"SubContainer");
        std::u16string row;
        for (Surface* child : holder->GetChildren())
        {
            auto* label = dynamic_cast<Label*>(child);
            if (child->GetName() == u"elemName")
                row = label->GetText();
            else if (child->GetName() == u"elemKey")
                rows.push_back(row + u" " + label->GetText());
        }
        return rows;
    }
    void Choose(const char16_t* name)
    {
        Click(Characters());
        ASSERT_NE(Characters()->GetSelectionList(), nullptr);
        auto* element = Characters()->GetSelectionList()->FindElement(name);
        ASSERT_NE(element, nullptr);
        Click(element->surface);
    }

    // One scene frame with the gesture key `letter` pressed.
    void PressGestureKey(char letter)
    {
        Toolbox::Entities::Interfaces::ControlInput input;
        input.firstKeys = {
            {GestureKeyCode(char16_t(letter)), Korvane::Input::KeyState::Pressed, nullptr}};
        Toolbox::Entities::Interfaces::FrameInfo frame;
        frame.world = world.get();
        frame.frameTime = 0.1f;
        frame.frameTimeMs = 100;
        frame.controlInput = &input;
        scene->Update(&frame);
    }

    Toolbox::Entities::Base::Scene* scene = nullptr;
    std::unique_ptr<Skein::Surfaces::Desktop> desktop;
    Korvane::Input::Keys::Normal buttons;
};

TEST_F(ControlDebugTest, ListsTheCharactersAndShowsTheChosenOnesGesturesWithTheirKeys)
{
    ControlDebug panel(desktop.get(), true);
    EXPECT_EQ(Panel(), nullptr) << "the window is built on the GUI thread";
    GuiFrame();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_TRUE(panel.IsOpen());
    EXPECT_EQ(Panel()->GetTitleLabel()->GetText(), u"Controlled Characters");
    EXPECT_EQ(Text(u"SmallInfo"), u"No controlled characters");
    EXPECT_EQ(Text(u"Divider"), u"[none]");
    EXPECT_EQ(Text(u"Name"), u"[none]");
    EXPECT_EQ(Panel()->FindByName(u"SubContainer")->GetClass(), u"SubContainer ControlCharacter");

    // The world hands its list when its scene changes, and runs the panel with its debug
    // elements: the panel reads the characters through the world's active scene.
    panel.ChangedWorld(WorldList());
    world->AddDebugElement(&panel);
    world->RunDebugElements();
    EXPECT_TRUE(panel.GetViews().empty()) << "no active scene yet";
    world->SwitchToScene(scene);
    world->ReleaseScene(scene);
    world->ApplySceneSwitch(nullptr);
    world->RunDebugElements();
    world->RemoveDebugElement(&panel);
    GuiFrame();
    EXPECT_EQ(Characters()->GetElementNames(), (std::vector<std::u16string>{u"aurel", u"hero"}));
    EXPECT_EQ(Text(u"SmallInfo"), u"2 controlled characters");
    EXPECT_EQ(Text(u"Name"), u"[none]");
    EXPECT_TRUE(Rows().empty());

    Choose(u"hero");
    EXPECT_EQ(Characters()->GetText(), u"hero");
    EXPECT_EQ(Text(u"Name"), u"hero");
    EXPECT_EQ(Text(u"Divider"), u"Gesture: Rest");
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"> Rest r", u"  Drink d", u"  Look l",
                                                   u"  Wait w", u"  Sit s", u"  Cup c"}));
    // The rows the current gesture does not lead to (or that the story keeps closed) are
    // marked unavailable.
    Surface* sitRow = Panel()->FindByName(u"SubContainer")->GetChildren()[4 * 3];
    EXPECT_TRUE(sitRow->HasAdjective(u"Unavailable"));
    Surface* restRow = Panel()->FindByName(u"SubContainer")->GetChildren()[0];
    EXPECT_TRUE(restRow->HasAdjective(u"Current"));
}

TEST_F(ControlDebugTest, FollowsTheChosenCharacterAndTakesANewList)
{
    ControlDebug panel(desktop.get(), true);
    panel.ChangedWorld(WorldList());
    panel.ReadCharacters(scene);
    GuiFrame();
    Choose(u"aurel");
    ASSERT_EQ(Text(u"Name"), u"aurel");

    PressGestureKey('d');
    panel.ReadCharacters(scene);
    GuiFrame();
    EXPECT_EQ(Text(u"Divider"), u"Gesture: Drink");
    EXPECT_EQ(Rows()[1], u"> Drink d");
    EXPECT_EQ(Rows()[0], u"  Rest r");

    // A new list: a character that is no entity of the active scene (an older scene's,
    // possibly freed) is left out, and the chosen character that is gone is unchosen.
    ControlledCharacter loose;
    loose.SetName(std::u16string(u"stranger"));
    panel.ChangedWorld({&loose, scene->FindByName(std::u16string(u"hero"))});
    panel.ReadCharacters(scene);
    GuiFrame();
    EXPECT_EQ(Characters()->GetElementNames(), std::vector<std::u16string>{u"hero"});
    EXPECT_EQ(Text(u"SmallInfo"), u"1 controlled character");
    EXPECT_EQ(Text(u"Name"), u"[none]");
    EXPECT_EQ(Text(u"Divider"), u"[none]");
    EXPECT_TRUE(Rows().empty());
    Choose(u"hero");
    EXPECT_EQ(Rows().size(), 6u);

    // A scene still loading is not read.
    panel.ChangedWorld({});
    Toolbox::Entities::Base::Scene loading(u"./scenes/none.xml", world.get());
    panel.ReadCharacters(&loading);
    EXPECT_EQ(panel.GetViews().size(), 1u);
    panel.ReadCharacters(scene);
    GuiFrame();
    EXPECT_EQ(Text(u"SmallInfo"), u"No controlled characters");
    EXPECT_EQ(Text(u"Name"), u"[none]");
}

TEST_F(ControlDebugTest, HidesShowsAndGoesAwayWithThePanel)
{
    auto panel = std::make_unique<ControlDebug>(desktop.get(), true);
    GuiFrame();
    ASSERT_NE(Panel(), nullptr);
    panel->Hide();
    GuiFrame();
    EXPECT_FALSE(Panel()->IsShown());
    EXPECT_FALSE(panel->IsShown());
    panel->Show();
    GuiFrame();
    EXPECT_TRUE(Panel()->IsShown());

    // The window's close button hides it for good: later refreshes leave it hidden.
    Click(Panel()->GetPart(u"Close"));
    EXPECT_FALSE(Panel()->IsShown());
    EXPECT_FALSE(panel->IsShown());
    panel->ChangedWorld(WorldList());
    panel->ReadCharacters(scene);
    GuiFrame();
    EXPECT_FALSE(Panel()->IsShown());

    panel.reset();
    GuiFrame();
    GuiFrame();
    EXPECT_EQ(Panel(), nullptr);
}

TEST_F(ControlDebugTest, OutsideDeveloperModeNothingIsBuilt)
{
    {
        ControlDebug panel(desktop.get(), false);
        panel.ChangedWorld(WorldList());
        panel.ReadCharacters(scene);
        panel.Show();
        GuiFrame();
        EXPECT_EQ(Panel(), nullptr);
        EXPECT_FALSE(panel.IsOpen());
        EXPECT_FALSE(panel.IsShown());
        EXPECT_TRUE(panel.GetViews().empty());
    }
    // A panel destroyed before the GUI ran builds nothing either.
    {
        ControlDebug panel(desktop.get(), true);
    }
    GuiFrame();
    EXPECT_EQ(Panel(), nullptr);

    // Developer mode is the current profile's "Developer" switch.
    Korvane::Core::Profile profiles(*files);
    EXPECT_FALSE(ControlDebug::IsDeveloperModeOn(&profiles)) << "no extension";
    auto* developer =
        static_cast<Korvane::Core::Profiles::DevExtension*>(profiles.RegisterExtension(
            "Developer", std::make_unique<Korvane::Core::Profiles::DevExtension>()));
    EXPECT_FALSE(ControlDebug::IsDeveloperModeOn(&profiles));
    developer->isInDeveloperMode = true;
    EXPECT_TRUE(ControlDebug::IsDeveloperModeOn(&profiles));
    // Without a launch the engine root has no profiles: no developer mode.
    EXPECT_FALSE(ControlDebug::IsDeveloperModeOn());
}

} // namespace
} // namespace Corvel::Worlds::Tests
