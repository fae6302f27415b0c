// The widget gallery on the engine's real launch: the window, the device, the input
// manager, the environment with its frame tasks and the GUI renderer, showing the
// gallery layout (./data/ui/gallery.xml) in its style sheet (./data/ui/gallery.cps), so
// that real input sent to the window reaches the widgets the way a player's does.
//
//     widget_gallery <log file> <pictures folder>
//
// The log gets "ready" once the gallery is built, then one line per GUI event:
//
//     <sender's name> <event type>            every event of every surface
//     Drag MouseDrag <dx> <dy>                drags, only those that moved
//     Heat OnScroll <x> <y>                   scroll positions
//     Name OnChange <text>                    a label field's or drop-down list's text
//
// On SIGUSR1 the next GUI update writes what the desktop drew last into the pictures
// folder as shot-<n>.png (32-bit, with the GUI's own alpha) and shot-<n>.places (one
// line per named surface: its path of names from the desktop, then its desktop x, y,
// width and height), then logs "state <cursor x> <cursor y> <the field's text> <caret>
// <selection start> <selection end> <heat>" and "shot <n>". SIGTERM closes the window.

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/events/Listener.h"
#include "core/strings/String.h"
#include "gui/layouts/LayoutLoader.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/widgets/CheckBox.h"
#include "gui/surfaces/widgets/LabelField.h"
#include "gui/surfaces/widgets/ScrollBar.h"
#include "gui/surfaces/widgets/Window.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"
#include "toolbox/core/Environment.h"
#include "toolbox/core/TimedElement.h"
#include "toolbox/core/tasks/Startup.h"

#include <FreeImage.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

using namespace Korvane;
using Skein::Surfaces::Surface;

namespace
{

std::atomic<int> shotsAsked{0};

void AskForShot(int)
{
    shotsAsked.fetch_add(1);
}

class Log
{
public:
    explicit Log(const std::string& path) : file(std::fopen(path.c_str(), "w")) {}
    ~Log()
    {
        if (file)
            std::fclose(file);
    }
    void Write(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!file)
            return;
        std::fprintf(file, "%s\n", line.c_str());
        std::fflush(file);
    }

private:
    std::mutex lock;
    std::FILE* file;
};

std::string Name(const Surface* surface)
{
    return surface->GetName().empty() ? std::string("(nameless)")
                                      : Strings::ToUtf8(surface->GetName());
}

// Every GUI event, one line each.
class EventLog final : public Events::SmartListener
{
public:
    explicit EventLog(Log& log) : log(log) {}
    ~EventLog() override { Disconnect(nullptr); }

    void Invoke(Events::Event*, Collections::KeyValues* payload) override
    {
        auto* sender = static_cast<Surface*>(payload->GetPtr("SenderSurface"));
        std::string type = Strings::ToUtf8(payload->GetWString("Type", u""));
        Collections::KeyValues* values = payload->Find("Values");
        std::string line = (sender ? Name(sender) : std::string("(gone)")) + " " + type;
        if (type == "MouseDrag" && values)
        {
            std::int32_t dx = values->GetIntAt("Relative", 0, 0),
                         dy = values->GetIntAt("Relative", 1, 0);
            if (dx == 0 && dy == 0)
                return;
            line += " " + std::to_string(dx) + " " + std::to_string(dy);
        }
        else if (type == "OnScroll" && values)
            line += " " + std::to_string(values->GetIntAt("ScrollTo", 0, 0)) + " " +
                    std::to_string(values->GetIntAt("ScrollTo", 1, 0));
        else if (type == "OnChange")
            if (auto* field = dynamic_cast<Skein::Surfaces::LabelField*>(sender))
                line += " " + Strings::ToUtf8(field->GetText());
        log.Write(line);
    }

private:
    Log& log;
};

// Writes the pictures asked for, in the GUI's own update (between two drawings).
class ShotTaker final : public Toolbox::Core::TimedElement
{
public:
    ShotTaker(Log& log, std::string folder, Skein::Surfaces::Desktop& desktop)
        : log(log), folder(std::move(folder)), desktop(desktop)
    {
    }

    void TimedUpdate() override
    {
        int asked = shotsAsked.load();
        if (asked == taken)
            return;
        taken = asked;
        ++written;
        std::string stem = folder + "/shot-" + std::to_string(written);
        WritePicture(stem + ".png");
        std::ofstream places(stem + ".places");
        WritePlaces(places, &desktop, "");
        places.close();
        auto* field = dynamic_cast<Skein::Surfaces::LabelField*>(desktop.FindByName(u"Name"));
        auto* heat = dynamic_cast<Skein::Surfaces::ScrollBar*>(desktop.FindByName(u"Heat"));
        const Skein::Surfaces::InputState& input = desktop.LastInput();
        std::string state = "state " + std::to_string(input.x) + " " + std::to_string(input.y);
        if (field)
            state += " " + Strings::ToUtf8(field->GetText()) + " " +
                     std::to_string(field->GetCaret()) + " " +
                     std::to_string(field->GetSelectionStart()) + " " +
                     std::to_string(field->GetSelectionEnd());
        if (heat)
            state += " " + std::to_string(heat->GetPosition().x);
        log.Write(state);
        log.Write("shot " + std::to_string(written));
    }

private:
    void WritePicture(const std::string& path)
    {
        const Skein::Drawing::Picture& picture = desktop.GetPicture();
        FIBITMAP* bitmap = FreeImage_Allocate(picture.Width(), picture.Height(), 32);
        if (!bitmap)
            return;
        for (int y = 0; y < picture.Height(); ++y)
            std::memcpy(FreeImage_GetScanLine(bitmap, picture.Height() - 1 - y), picture.Row(y),
                        std::size_t(picture.Width()) * 4);
        FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0);
        FreeImage_Unload(bitmap);
    }

    void WritePlaces(std::ofstream& out, const Surface* surface, const std::string& path)
    {
        for (const Surface* child : surface->GetChildren())
        {
            std::string childPath = path.empty() ? Name(child) : path + "/" + Name(child);
            if (child->IsShown() && child->IsPlaced())
            {
                Skein::Drawing::Rect rect = child->GetVisibleDesktopRect();
                out << childPath << " " << rect.x << " " << rect.y << " " << rect.width << " "
                    << rect.height << "\n";
            }
            WritePlaces(out, child, childPath);
        }
    }

    Log& log;
    std::string folder;
    Skein::Surfaces::Desktop& desktop;
    int taken = 0;
    int written = 0;
};

class GalleryStartup final : public Toolbox::Core::Tasks::Startup
{
public:
    GalleryStartup(Log& log, std::string folder) : log(log), folder(std::move(folder)) {}
    ~GalleryStartup() override = default;

    // The gallery keeps no profiles.
    void LoadProfiles() override {}

    void LoadStyles() override
    {
        Toolbox::Core::Environment::Current()->GetDesktop()->LoadStyle(u"./data/ui/gallery.cps");
    }

    void OpenFirstMenu() override
    {
        Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
        Skein::Surfaces::Desktop* desktop = environment->GetDesktop();
        std::unique_ptr<IO::IFile> file =
            Core::Root::Get()->GetFileMan()->Open(u"./data/ui/gallery.xml", IO::OpenFlags::Read);
        IO::XmlDocument document(*file);
        const IO::XmlNode* root = document.GetRootElement();
        Skein::Surfaces::Window::Load(*root->Find(u"Windows"), desktop);
        Skein::Layouts::LayoutLoader::LoadNamed(root, u"Gallery", desktop);
        if (auto* salt = dynamic_cast<Skein::Surfaces::CheckBox*>(desktop->FindByName(u"Salt")))
            salt->SetChecked(true);
        // Listeners and the timed element live as long as the program (static below).
        events = std::make_unique<EventLog>(log);
        desktop->AddListener(events.get(), nullptr, u"");
        shots = std::make_unique<ShotTaker>(log, folder, *desktop);
        environment->ScheduleTimed(shots.get(), 0);
        log.Write("ready");
    }

    static std::unique_ptr<EventLog> events;
    static std::unique_ptr<ShotTaker> shots;

private:
    Log& log;
    std::string folder;
};

std::unique_ptr<EventLog> GalleryStartup::events;
std::unique_ptr<ShotTaker> GalleryStartup::shots;

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 3)
    {
        std::fprintf(stderr, "usage: widget_gallery <log file> <pictures folder>\n");
        return 2;
    }
    static Log log(arguments[1]);
    std::string folder = arguments[2];
    std::signal(SIGUSR1, AskForShot);
    int status = Core::Root::RunProgram(
        u"Widget gallery",
        [&folder]
        {
            Collections::KeyValues settings("Settings");
            settings.SetWString("Game/Title", u"Widget gallery");
            settings.SetInt("Graphical/Resolution/Width", 320);
            settings.SetInt("Graphical/Resolution/Height", 186);
            settings.SetInt("Graphical/Resolution/Window Width", 320);
            settings.SetInt("Graphical/Resolution/Window Height", 186);
            settings.SetInt("Graphical/Resolution/Full Screen", 0);
            settings.SetWString("Fonts/Default Folder", u"./fonts");
            Core::Root::Get()->Launch(&settings, nullptr, new GalleryStartup(log, folder));
        });
    log.Write("closed " + std::to_string(status));
    return status;
}
