// The framework's menus on the real engine, for the end-to-end script: the launch with a
// 900 × 700 window on the game folder, the framework's startup (opening menu and
// settings bar), the dictionary of the language named on the command line, and one
// more part per mode:
//
//     menus_program settings LANGUAGE LOG   the startup's menus as they are
//     menus_program question LANGUAGE LOG   a two-button message box besides
//
// Every 100 ms the program writes LOG afresh: the window's client size ("client W H"),
// the answer of the question ("answer N", 0 while pending) and where the named parts
// are on screen ("part NAME X Y W H", desktop pixels = window pixels), so the script
// clicks real buttons without knowing the layouts' numbers.

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/strings/String.h"
#include "core/tasks/TaskManager.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/widgets/DropDownList.h"
#include "gui/surfaces/widgets/List.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/text/LanguageDictionary.h"
#include "core/RootLaunchInterface.h"
#include "toolbox/core/Environment.h"
#include "toolbox/core/TimedElement.h"
#include "toolbox/core/tasks/Startup.h"
#include "toolbox/tools/RenderColours.h"
#include "toolbox/ui/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace
{

using Skein::Surfaces::Surface;

std::string mode;
std::u16string language;
std::string logPath;

std::string Utf8(std::u16string_view text)
{
    return Korvane::Strings::ToUtf8(text);
}

// Writes the log; walks the desktop for the parts worth clicking.
class Reporter : public Toolbox::Core::TimedElement
{
public:
    Toolbox::UI::MessageBox::SharedResult answer;

    void TimedUpdate() override
    {
        Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
        Skein::Surfaces::Desktop* desktop = environment->GetDesktop();
        std::string text = "client " + std::to_string(desktop->Width()) + " " + std::to_string(desktop->Height()) + "\n";
        text += "answer " + std::to_string(Toolbox::UI::MessageBox::Read(answer)) + "\n";
        // Parts as "part NAME ...", the elements of an open drop-down list as "choice NAME ...".
        std::function<void(Surface*, bool)> walk = [&](Surface* surface, bool inPopup)
        {
            if (!surface->IsShown())
                return;
            inPopup = inPopup || surface->HasClassWord(u"DropDownPopup");
            const std::u16string& name = surface->GetName();
            if (!name.empty() && surface->IsPlaced())
            {
                bool choice = inPopup && surface->HasClassWord(u"ListElement");
                Skein::Drawing::Rect place = surface->GetDesktopRect();
                std::string shown = Utf8(name);
                for (char& c : shown)
                    if (c == ' ')
                        c = '_';
                text += std::string(choice ? "choice " : "part ") + shown + " " + std::to_string(place.x) + " " + std::to_string(place.y) + " " +
                        std::to_string(place.width) + " " + std::to_string(place.height) + "\n";
            }
            for (Surface* child : surface->GetChildren())
                walk(child, inPopup);
        };
        walk(desktop, false);
        std::string temporary = logPath + ".new";
        {
            std::ofstream out(temporary, std::ios::trunc);
            out << text << "ready\n";
        }
        std::rename(temporary.c_str(), logPath.c_str());
    }
};

Reporter* reporter = nullptr;

class Startup : public Toolbox::Core::Tasks::Startup
{
public:
    // The game's start colour behind the menus.
    void CreateRenderColours() override
    {
        Toolbox::Core::Environment::Current()->SetRenderColours(
            std::make_unique<Toolbox::Tools::RenderColours>(0xFF211917u));
    }
    void LoadProfiles() override
    {
        Toolbox::Core::Tasks::Startup::LoadProfiles();
        if (Korvane::Text::LanguageDictionary* dictionary = Korvane::Core::Root::Get()->GetLanguage())
        {
            dictionary->SelectLanguage(language);
            dictionary->LoadGroup(u"Menus");
        }
    }
    void OpenFirstMenu() override
    {
        Toolbox::Core::Tasks::Startup::OpenFirstMenu();
        Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
        reporter = new Reporter();
        if (mode == "question")
        {
            auto* box = new Toolbox::UI::MessageBox(environment->GetDesktop(), u"#Menu/Debug/WantToQuit",
                                                    u"#MessageBoxDefaultTitle", true);
            reporter->answer = box->GetResult();
        }
        environment->ScheduleTimed(reporter, 100);
    }
};

class LaunchInterface : public Korvane::Core::RootLaunchInterface
{
public:
    void PrepareSettings() override
    {
        settings->SetInt("Graphical/Resolution/Window Width", 900);
        settings->SetInt("Graphical/Resolution/Window Height", 700);
        settings->SetWString("Files/MountIfPossible/0", u"data.nfpacked");
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: menus_program settings|question LANGUAGE LOG\n");
        return 2;
    }
    mode = argv[1];
    std::string name = argv[2];
    language = std::u16string(name.begin(), name.end());
    logPath = argv[3];
    int status = Korvane::Core::Root::RunProgram(u"Menus", [] {
        Korvane::Collections::KeyValues settings("Settings");
        settings.SetString("Game/Title", "Menus");
        settings.SetString("Game/Name", "Corvelle");
        settings.SetInt("Graphical/Resolution/Width", 900);
        settings.SetInt("Graphical/Resolution/Height", 700);
        settings.SetInt("Graphical/Resolution/Full Screen", 0);
        settings.SetWString("Profiles/Directory", u"./user");
        settings.SetWString("Language/Directory", u"./language");
        settings.SetWString("Fonts/Default Folder", u"./language");
        Korvane::Core::Root::Get()->Launch(&settings, new LaunchInterface(), new Startup());
    });
    std::fflush(nullptr);
    std::quick_exit(status);
}
