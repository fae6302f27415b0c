#pragma once
// The menu tests' world: the widget tests' desktop (real fonts, real button and
// character input) inside a current environment, with the root's file manager on the
// scratch folder, so menus load their layouts from "./data/ui" as in the game. A step
// is one desktop update as the GUI renderer runs it: the timed updates, then the
// desktop's frame.

#include "gui/WidgetTestSupport.h"

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "io/profiles/Profile.h"
#include "io/profiles/StartupProfiles.h"
#include "platform/text/LanguageDictionary.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/widgets/Window.h"
#include "toolbox/core/Environment.h"
#include "toolbox/ui/Menu.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace Toolbox::Tests
{

class MenuTest : public Skein::Tests::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        desktop->SetSize(800, 600);
        Korvane::Core::Root::Get()->SetFileMan(&files);
        environment = std::make_unique<Core::Environment>();
        environment->MakeCurrent();
    }

    void TearDown() override
    {
        // Retired menus go with the environment, before the desktop they listened to.
        environment.reset();
        Korvane::Core::Root::Get()->SetFileMan(nullptr);
        Korvane::Core::Root::Get()->SetProfiles(nullptr);
        Korvane::Core::Root::Get()->SetLanguage(nullptr);
        profiles.reset();
        desktop->SetLanguage(nullptr);
        dictionary.reset();
        WidgetTest::TearDown();
    }

    // One desktop update with the cursor at (x, y).
    void Step(float x = -1, float y = -1)
    {
        environment->RunTimedUpdates();
        Frame(x, y);
    }
    void Steps(int count)
    {
        for (int step = 0; step < count; ++step)
            Step();
    }
    // A click on the middle of a surface, a step per press and release.
    void ClickOn(const Skein::Surfaces::Surface* surface)
    {
        ASSERT_NE(surface, nullptr);
        Skein::Drawing::Rect place = surface->GetDesktopRect();
        float x = float(place.x) + float(place.width) / 2;
        float y = float(place.y) + float(place.height) / 2;
        Step(x, y);
        Press();
        Step(x, y);
        Release();
        Step(x, y);
    }
    // The close button of a window's title bar.
    void ClickClose(Skein::Surfaces::Window* window)
    {
        ASSERT_NE(window, nullptr);
        ClickOn(window->GetPart(u"Close"));
    }

    // Writes a layout into the game folder's "./data/ui".
    static void WriteLayout(const std::string& name, const std::string& xml)
    {
        WriteHostFile("data/ui/" + name, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + xml);
    }
    // Copies the shipped layouts and style sheets of content/data/ui into the scratch
    // game folder and loads the style sheets.
    void UseShippedUi()
    {
        std::filesystem::path source = std::filesystem::path(CORVELLE_SOURCE_DIR) / "content/data/ui";
        std::filesystem::create_directories("data/ui");
        std::filesystem::copy(source, "data/ui",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        for (const char16_t* sheet : {u"./data/ui/Main Style.cps", u"./data/ui/Opening Menu Style.cps",
                                      u"./data/ui/Modelviewer.cps", u"./data/ui/Settings Menu.cps"})
            if (files.Exists(sheet))
                desktop->LoadStyle(sheet);
    }

    // The shipped language folder, a dictionary on it, and a profile manager on "./user"
    // started as the program starts ("[default]" saved, the engine's extensions).
    void UseProfilesAndLanguages()
    {
        std::filesystem::copy(std::filesystem::path(CORVELLE_SOURCE_DIR) / "content/language", "language",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        dictionary = std::make_unique<Korvane::Text::LanguageDictionary>(files);
        Korvane::Collections::KeyValues languageSettings("Language");
        dictionary->Initialise(languageSettings);
        Korvane::Core::Root::Get()->SetLanguage(dictionary.get());
        desktop->SetLanguage(dictionary.get());
        StartProfiles();
    }
    // A fresh profile manager on the folder as it is now.
    void StartProfiles()
    {
        Korvane::Core::Root::Get()->SetProfiles(nullptr);
        profiles = std::make_unique<Korvane::Core::Profile>(files);
        Korvane::Collections::KeyValues profileSettings("Profiles");
        profiles->Init(profileSettings);
        Korvane::Core::Profiles::RegisterEngineExtensions(*profiles, 1280, 1024);
        Korvane::Core::Profiles::LoadStartupProfiles(*profiles, nullptr);
        Korvane::Core::Root::Get()->SetProfiles(profiles.get());
    }
    // A saved profile of that name (the manager then starts again, as at a new start).
    void AddProfile(std::u16string_view name)
    {
        profiles->Select(name);
        profiles->Save();
        StartProfiles();
    }

    std::unique_ptr<Core::Environment> environment;
    std::unique_ptr<Korvane::Core::Profile> profiles;
    std::unique_ptr<Korvane::Text::LanguageDictionary> dictionary;
};

} // namespace Toolbox::Tests
