// The settings menus on the shipped layouts: the aspect ratios and gain steps on their
// own, the user menu's full-screen toggle reaching the root's edited settings, and the
// technical menu committing its choices (made with real clicks on the drop-down lists)
// to the profile, the saved file and the root's edited settings, on a real graphical
// manager.

#include "MenuTestSupport.h"

#include "core/collections/KeyValues.h"
#include "gui/surfaces/widgets/CheckBox.h"
#include "gui/surfaces/widgets/DropDownList.h"
#include "gui/surfaces/widgets/LabelField.h"
#include "gui/surfaces/widgets/List.h"
#include "gui/surfaces/widgets/Popup.h"
#include "gui/surfaces/widgets/ScrollBar.h"
#include "io/profiles/AudioExtension.h"
#include "io/profiles/GraphicalExtension.h"
#include "platform/graphics/GraphicalManager.h"
#include "tests/platform/os/TestDisplay.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/ui/LoginMenu.h"
#include "toolbox/ui/TechnicalSettings.h"
#include "toolbox/ui/UserMenu.h"

namespace Toolbox::Tests
{
namespace
{

using Korvane::Core::Profiles::GraphicalExtension;
using Skein::Surfaces::DropDownList;
using Skein::Surfaces::Surface;
using Skein::Tests::ToUtf8;
using UI::TechnicalSettings;

// Exact sizes reduce by their greatest common divisor. For example, 1024×768 divides by 256 to
// give 4:3, and 2560×1080 divides by 40 to give 64:27. A portrait size such as 768×1024 keeps its
// order as 3:4.
TEST(TechnicalSettingsRules, AspectRatiosPreferAnExactFit)
{
    struct Case
    {
        int width, height, x, y;
        bool exact;
    };
    for (const Case& c : std::vector<Case>{{1024, 768, 4, 3, true},
                                           {1680, 1050, 8, 5, true},
                                           {1920, 1080, 16, 9, true},
                                           {1366, 768, 9, 5, false},
                                           {1280, 1024, 5, 4, true},
                                           {768, 1024, 3, 4, true},
                                           {1920, 1200, 8, 5, true},
                                           {2560, 1080, 64, 27, true},
                                           {1230, 974, 14, 11, false}})
    {
        // When the reduced ratio stays large, the result is a nearby small ratio marked inexact.
        // 1366×768 only reduces to 683:384 (about 1.779) and comes back as 9:5 (1.8). 1230×974
        // reduces to 615:487 and comes back as 14:11.
        TechnicalSettings::AspectRatio ratio = TechnicalSettings::ComputeAspectRatio(c.width, c.height);
        EXPECT_EQ(ratio.x, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(ratio.y, c.y) << c.width << "x" << c.height;
        EXPECT_EQ(ratio.exact, c.exact) << c.width << "x" << c.height;
    }
}

TEST(TechnicalSettingsRules, TheGainScrollBarSteps)
{
    struct Case
    {
        int position;
        float gain;
        const char* shown;
    };
    // The mapping from position to gain steps in tenths and is not linear. Above the middle, 100
    // is 1.0, 126 is 2.0 and 171 is 5.0. Below it, 47 is 0.1, and every position from 36 down to 0
    // gives 0.0.
    for (const Case& c : std::vector<Case>{{100, 1.0f, "1.0"},
                                           {171, 5.0f, "5.0"},
                                           {36, 0.0f, "0.0"},
                                           {0, 0.0f, "0.0"},
                                           {170, 4.9f, "4.9"},
                                           {47, 0.1f, "0.1"},
                                           {126, 2.0f, "2.0"}})
    {
        float gain = TechnicalSettings::GainFromScroll(c.position);
        EXPECT_FLOAT_EQ(gain, c.gain) << c.position;
        // Each gain is shown with exactly one decimal, so whole gains read "1.0" and "5.0".
        EXPECT_EQ(ToUtf8(TechnicalSettings::FormatGain(gain)), c.shown) << c.position;
    }
    EXPECT_EQ(TechnicalSettings::ScrollFromGain(1.0f), 100);
    // The reverse mapping at the bottom is not a mirror: 0.0 maps back to position 0, not 36,
    // although both positions give 0.0.
    EXPECT_EQ(TechnicalSettings::ScrollFromGain(0.0f), 0);
    EXPECT_EQ(TechnicalSettings::ScrollFromGain(5.0f), 171);
}

class SettingsMenus : public MenuTest
{
protected:
    void SetUp() override
    {
        // The test display is chosen before the base set-up and before the graphical manager that
        // one test builds.
        Korvane::OS::Testing::UseTestDisplay();
        MenuTest::SetUp();
        UseShippedUi();
        UseProfilesAndLanguages();
        dictionary->SelectLanguage(u"English");
        dictionary->LoadGroup(u"Menus");
        environment->SetCommonMenuManager(std::make_unique<Core::CommonMenuManager>());
        environment->GetCommonMenuManager()->SetMenuParent(desktop.get());
        // Every test here runs with one selected profile, "Aurel", whose extensions the menus read
        // and write.
        AddProfile(u"Aurel");
        profiles->Select(u"Aurel");
    }
    void TearDown() override
    {
        // The base tear-down runs first. The root then drops its graphics pointer before the
        // manager is destroyed, so the root never points at a freed manager.
        MenuTest::TearDown();
        Korvane::Core::Root::Get()->SetGraphics(nullptr);
        graphics.reset();
    }
    GraphicalExtension& Graphical()
    {
        // Requires the profiles to have an extension named "Graphical" of this type; the cast
        // result is dereferenced without a check.
        return *dynamic_cast<GraphicalExtension*>(profiles->FindExtension("Graphical"));
    }
    std::int32_t Edited(const char* path)
    {
        Korvane::Core::Root* root = Korvane::Core::Root::Get();
        Korvane::Threads::Guard guard(root->GetSettingsLock());
        // The read happens under the settings lock. -1 is the fallback handed to IntOf, so a test
        // can tell a missing value from 0.
        return root->GetEditedSettings()->IntOf(path, -1);
    }
    // Opens the drop-down list and clicks the element with this text.
    void Choose(DropDownList* list, std::u16string_view text)
    {
        // An ASSERT in a void helper returns only from the helper. The calling test keeps running
        // with the failure recorded.
        ASSERT_NE(list, nullptr);
        ClickOn(list->GetButton());
        // The selection list exists only after the button has opened it.
        ASSERT_NE(list->GetSelectionList(), nullptr) << ToUtf8(list->GetName());
        Skein::Surfaces::List::Element* element = list->GetSelectionList()->FindElement(text);
        ASSERT_NE(element, nullptr) << ToUtf8(text);
        ClickOn(element->surface);
        Step();
        // The check runs one step after the click, by which time the list shows the chosen
        // element's text.
        EXPECT_EQ(ToUtf8(list->GetText()), ToUtf8(text));
    }

    // The names of the desktop's children, for a failure's message.
    std::string Children()
    {
        std::string names;
        for (Surface* child : desktop->GetChildren())
            names += ToUtf8(child->GetName()) + (child->IsShown() ? " " : "(hidden) ");
        return names;
    }

    // Null except in the test that builds its own manager; tear-down resets it in every case.
    std::unique_ptr<Korvane::Graphical::GraphicalManager> graphics;
};

TEST_F(SettingsMenus, TheFullScreenToggleReachesTheRootsEditedSettings)
{
    Core::CommonMenuManager& manager = *environment->GetCommonMenuManager();
    manager.OpenSettingsMenu();
    Step();
    auto* menu = dynamic_cast<UI::UserMenu*>(manager.GetSettingsMenu());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->GetWindow(), nullptr);
    EXPECT_EQ(desktop->GetChildren().front(), menu->GetWindow()) << "behind every other window";
    EXPECT_EQ(ToUtf8(UI::GetPartText(menu->GetWindow()->FindByName(u"UserName"))), "Aurel");
    ASSERT_NE(menu->GetPopup(), nullptr);
    EXPECT_EQ(menu->GetPopup()->GetParent(), desktop.get());
    EXPECT_FALSE(menu->GetPopup()->IsShown());

    Surface* toggle = menu->GetWindow()->FindByName(u"ToggleFullscreen");
    EXPECT_FALSE(toggle->HasAdjective(u"Fullscreen"));
    ClickOn(toggle);
    EXPECT_TRUE(toggle->HasAdjective(u"Fullscreen"));
    // One click writes to two places with no commit: the profile's fullscreen flag and the root's
    // edited settings. The full width in the edited settings is copied from the profile.
    EXPECT_EQ(Graphical().fullscreen, 1);
    EXPECT_EQ(Edited("Graphical/Resolution/Full Screen"), 1);
    EXPECT_EQ(Edited("Graphical/Resolution/Full Width"), Graphical().fullWidth);
    ClickOn(toggle);
    EXPECT_FALSE(toggle->HasAdjective(u"Fullscreen"));
    EXPECT_EQ(Edited("Graphical/Resolution/Full Screen"), 0);

    // "ChangeUser" shows the popup; "ChangeSettings" opens the technical menu; closing
    // the settings menu closes all three.
    ClickOn(menu->GetWindow()->FindByName(u"ChangeUser"));
    EXPECT_TRUE(menu->GetPopup()->IsShown());
    ClickOn(menu->GetWindow()->FindByName(u"ChangeSettings"));
    EXPECT_TRUE(manager.IsTechnicalMenuOpen());
    manager.CloseSettingsMenu();
    // Closing only the settings menu also ends the technical menu. After five steps the desktop is
    // empty and nothing is left retired.
    Steps(5);
    EXPECT_FALSE(manager.IsTechnicalMenuOpen());
    EXPECT_EQ(Children(), "");
    EXPECT_EQ(environment->RetiredCount(), 0u);
}

TEST_F(SettingsMenus, ATechnicalMenuClosedWhileItLoadsGoesInTheNextFrames)
{
    // Closed before its first frame built it: the close is due as soon as the window
    // exists, not a period later.
    Core::CommonMenuManager& manager = *environment->GetCommonMenuManager();
    manager.OpenTechnicalMenu();
    UI::Menu* menu = manager.GetTechnicalMenu();
    ASSERT_NE(menu, nullptr);
    // The close is requested before any step, so the window has not been built yet.
    manager.CloseTechnicalMenu();
    Step(); // builds the window
    // After the step that builds the window, the timed state has already moved on to Closing.
    ASSERT_EQ(menu->GetTimedState(), UI::Menu::Closing);
    EXPECT_EQ(menu->GetPeriod(), 0) << "due at the next walk, not a period later";
    Steps(3);
    EXPECT_FALSE(manager.IsTechnicalMenuOpen());
    EXPECT_EQ(Children(), "");
}

TEST_F(SettingsMenus, TheTechnicalMenuCommitsToTheProfileAndTheSavedFile)
{
    Korvane::Collections::KeyValues settings("Graphical");
    // Only the adapters and display modes of the manager built from these settings are used below.
    settings.SetInt("Resolution/Window Width", 64);
    settings.SetInt("Resolution/Window Height", 48);
    graphics = std::make_unique<Korvane::Graphical::GraphicalManager>(settings);
    // The root holds the manager, so the device list below shows adapter 0's name. Tear-down
    // clears this pointer.
    Korvane::Core::Root::Get()->SetGraphics(graphics.get());
    ASSERT_GE(graphics->GetAdapterCount(), 1u);
    const Korvane::Graphical::DisplayAdapter& adapter = graphics->GetAdapter(0);
    ASSERT_FALSE(adapter.modes.empty());
    std::int32_t modeWidth = std::int32_t(adapter.modes.front().width);
    std::int32_t modeHeight = std::int32_t(adapter.modes.front().height);

    Core::CommonMenuManager& manager = *environment->GetCommonMenuManager();
    manager.OpenTechnicalMenu();
    Steps(2);
    auto* menu = dynamic_cast<TechnicalSettings*>(manager.GetTechnicalMenu());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->GetWindow(), nullptr);
    Surface* window = menu->GetWindow();
    auto* device = dynamic_cast<DropDownList*>(window->FindByName(u"SelectDevice"));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(ToUtf8(device->GetText()), ToUtf8(adapter.name));
    // The device list is enabled only when there are at least two adapters.
    EXPECT_EQ(device->HasAdjective(u"Disabled"), graphics->GetAdapterCount() < 2);
    ASSERT_NE(window->FindByName(u"SubtitlesEnabled"), nullptr);

    // Choices: the first display mode for both sizes, the lowest quality, vertical sync off.
    std::u16string mode = Korvane::Strings::FromUtf8(std::to_string(modeWidth) + " × " + std::to_string(modeHeight));
    auto* screen = dynamic_cast<DropDownList*>(window->FindByName(u"SelectScreenResolution"));
    ASSERT_NE(screen, nullptr);
    std::u16string modeText;
    for (const std::u16string& text : screen->GetElementNames())
        if (text.rfind(mode, 0) == 0)
            modeText = text;
    ASSERT_FALSE(modeText.empty()) << ToUtf8(mode);
    Choose(screen, modeText);
    auto* windowSizes = dynamic_cast<DropDownList*>(window->FindByName(u"SelectWindowResolution"));
    Choose(windowSizes, modeText);
    // The element is chosen by its displayed text, the key itself. After the commit it becomes
    // texture quality -3.
    Choose(dynamic_cast<DropDownList*>(window->FindByName(u"TextureQuality")), u"#Menu/Settings/Quality-3");
    auto* samples = dynamic_cast<DropDownList*>(window->FindByName(u"AntialisingQuality"));
    ASSERT_NE(samples, nullptr);
    std::int32_t wantedSamples = 0;
    std::u16string samplesText = u"#Menu/Settings/MultisampleNone";
    // The smallest supported sample count from 2 to 16 wins. For example, an adapter supporting 4
    // and 8 gives 4 and "4× samples". If none is supported, "none" stays chosen and 0 is expected.
    for (std::int32_t n = 2; n <= 16; ++n)
        if (adapter.multisampleSupport[std::size_t(n)])
        {
            wantedSamples = n;
            samplesText = Korvane::Strings::FromUtf8(std::to_string(n) + "× samples");
            break;
        }
    // Whatever the adapter supports, "none" is the list's first entry.
    EXPECT_EQ(samples->GetElementNames().front(), u"#Menu/Settings/MultisampleNone");
    Choose(samples, samplesText);
    auto* sync = dynamic_cast<Skein::Surfaces::CheckBox*>(window->FindByName(u"VerticalSynch"));
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->GetState(), Skein::Surfaces::CheckBox::State::Checked);
    // The box starts checked, so this click turns vertical sync off. The commit then stores
    // presentation interval 0.
    ClickOn(sync);
    // Nothing reaches the profile before the commit.
    EXPECT_EQ(Graphical().presentationInterval, 1);
    EXPECT_EQ(Graphical().textureQuality, 0);

    // A single click copies every choice into the profile, the root's edited settings and the
    // user's file.
    ClickOn(window->FindByName(u"CommitAllChanges"));
    GraphicalExtension& graphical = Graphical();
    EXPECT_EQ(ToUtf8(graphical.deviceName), ToUtf8(adapter.name));
    EXPECT_EQ(graphical.fullWidth, modeWidth);
    EXPECT_EQ(graphical.fullHeight, modeHeight);
    EXPECT_EQ(graphical.windowWidth, modeWidth);
    EXPECT_EQ(graphical.windowHeight, modeHeight);
    EXPECT_EQ(graphical.textureQuality, -3);
    EXPECT_EQ(graphical.multisampleType, wantedSamples);
    EXPECT_EQ(graphical.presentationInterval, 0);
    EXPECT_EQ(Edited("Graphical/Resolution/Window Width"), modeWidth);
    EXPECT_EQ(Edited("Graphical/Resolution/Presentation Interval"), 0);
    EXPECT_EQ(Edited("Graphical/Multisample Type"), wantedSamples);

    std::string saved = ReadHostFile("user/Aurel.user");
    EXPECT_NE(saved.find("<TextureQuality Type=\"Int\" Value=\"-3\"/>"), std::string::npos) << saved;
    // Starting the profiles again and reselecting reads "Aurel" back from the saved file. These
    // checks therefore prove the values were written to disk, not only held in memory.
    StartProfiles();
    profiles->Select(u"Aurel");
    EXPECT_EQ(Graphical().textureQuality, -3);
    EXPECT_EQ(Graphical().windowWidth, modeWidth);
    EXPECT_EQ(Graphical().presentationInterval, 0);
    EXPECT_EQ(Graphical().multisampleType, wantedSamples);
    EXPECT_EQ(ToUtf8(Graphical().deviceName), ToUtf8(adapter.name));
}

TEST_F(SettingsMenus, WithTheShippedLooksTheTechnicalWindowHidesWhatLiesBehindIt)
{
    // Over the kitchen the settings' boxes showed the kitchen through them: their shade,
    // a colour of its own below full opacity, cut a hole through the window's panel.
    Core::CommonMenuManager& manager = *environment->GetCommonMenuManager();
    manager.OpenTechnicalMenu();
    Steps(2);
    auto* menu = dynamic_cast<TechnicalSettings*>(manager.GetTechnicalMenu());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->GetWindow(), nullptr);
    // The desktop is drawn once before any pixel is read.
    desktop->Draw();
    for (const char16_t* name : {u"GraphicalSettings", u"AudioSettings", u"ProfileSettings"})
    {
        Surface* box = menu->GetWindow()->FindByName(name);
        ASSERT_NE(box, nullptr);
        Skein::Drawing::Rect place = box->GetDesktopRect();
        // Below the header, between the row labels and the fields.
        std::uint32_t pixel = Pixel(place.x + 214, place.y + place.height - 4);
        // The top byte is read as opacity, so 0xF0 or more means the panel is nearly opaque at
        // that point.
        EXPECT_GE(pixel >> 24, 0xF0u) << ToUtf8(name) << std::hex << " " << pixel;
    }
    menu->RequestClose();
    Steps(4);
}

TEST_F(SettingsMenus, TheGainScrollBarSetsTheAudioExtensionAtOnce)
{
    Core::CommonMenuManager& manager = *environment->GetCommonMenuManager();
    manager.OpenTechnicalMenu();
    Steps(2);
    auto* menu = dynamic_cast<TechnicalSettings*>(manager.GetTechnicalMenu());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->GetWindow(), nullptr);
    auto* scroll = dynamic_cast<Skein::Surfaces::ScrollBar*>(menu->GetWindow()->FindByName(u"MasterGainScroll"));
    auto* field = dynamic_cast<Skein::Surfaces::LabelField*>(menu->GetWindow()->FindByName(u"MasterGainField"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(field, nullptr);
    // The scroll starts at 100, which is gain 1.0. The field is disabled and only shows the gain.
    EXPECT_EQ(scroll->GetPosition().x, 100);
    EXPECT_EQ(ToUtf8(field->GetText()), "1.0");
    EXPECT_TRUE(field->HasAdjective(u"Disabled"));
    auto& audio = *dynamic_cast<Korvane::Core::Profiles::AudioExtension*>(profiles->FindExtension("Audio"));
    for (auto [position, gain, shown] : std::vector<std::tuple<int, float, const char*>>{
             {171, 5.0f, "5.0"}, {36, 0.0f, "0.0"}, {100, 1.0f, "1.0"}})
    {
        // Each move reaches the audio extension after a single step with no commit, and the field
        // shows the same gain with one decimal.
        scroll->SetPosition({position, 0});
        Step();
        EXPECT_FLOAT_EQ(audio.masterGain, gain) << position;
        EXPECT_EQ(ToUtf8(field->GetText()), shown) << position;
    }
    // The title bar's close: the manager closes the menu, and it goes.
    ClickClose(menu->GetWindow());
    // Four steps are enough for the manager to close the menu and for the walk to delete it.
    Steps(4);
    EXPECT_FALSE(manager.IsTechnicalMenuOpen());
    EXPECT_EQ(Children(), "");
}

} // namespace
} // namespace Toolbox::Tests
