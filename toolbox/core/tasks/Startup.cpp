/*
 * Builds the environment and what the first frames use, then starts the frame chains. Run calls
 * virtual steps in a fixed order: the environment first, since later steps reach it through
 * Environment::Current; then the desktop, before its styles, menus and input ports; the frame
 * tasks last. Most steps skip what the program lacks, such as a file manager, input devices or
 * profiles.
 */
#include "toolbox/core/tasks/Startup.h"

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "io/profiles/Profile.h"
#include "io/profiles/StartupProfiles.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/input/InputManager.h"
#include "platform/os/SystemMetrics.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"
#include "toolbox/core/tasks/HandleInput.h"
#include "toolbox/core/tasks/Update.h"
#include "toolbox/tools/RenderColours.h"
#include "toolbox/tools/SkeinRenderer.h"
#include "toolbox/ui/OpeningMenu.h"
#include "gui/surfaces/Desktop.h"
#include "io/VirtualFileMan.h"

#include <memory>

namespace Toolbox::Core::Tasks
{

void Startup::Run()
{
    CreateEnvironment();
    LoadProfiles();
    CreateDesktop();
    CreateRenderColours();
    OpenFirstMenu();
    BindInput();
    // The same flag reaches the environment and, when there is one, the input manager.
    Environment::Current()->SetHideCursor(hideCursor);
    if (Korvane::Input::InputManager* input = Korvane::Core::Root::Get()->GetInput())
        input->SetHideCursor(hideCursor);
    QueueFrameTasks();
}

void Startup::OpenFirstMenu()
{
    // The editor's opening menu, then the common settings menu.
    Environment* environment = Environment::Current();
    // Like the style sheets, an opening menu the program does not ship is left out.
    Korvane::Core::VirtualFileMan* files = Korvane::Core::Root::Get()->GetFileMan();
    Skein::Surfaces::Desktop* desktop = environment->GetDesktop();
    // Skipped when there is no desktop, no file manager or no such file; the menu is created with
    // new and not kept here.
    if (desktop && files && files->Exists(u"./data/ui/Editor Opening Menu.xml"))
        new UI::OpeningMenu(desktop, u"./data/ui/Editor Opening Menu.xml", u"OpeningMenu");
    // The settings menu opens only when a common menu manager is set.
    if (CommonMenuManager* menus = environment->GetCommonMenuManager())
        menus->OpenSettingsMenu();
}

void Startup::LoadProfiles()
{
    RegisterProfileExtensions();
    Korvane::Core::Root* root = Korvane::Core::Root::Get();
    Korvane::Core::Profile* profiles = root->GetProfiles();
    // Without a profile store nothing is loaded; RegisterProfileExtensions has already checked for
    // it on its own.
    if (!profiles)
        return;
    std::unique_ptr<Korvane::Collections::KeyValues> graphical;
    if (Korvane::Graphical::GraphicalManager* graphics = root->GetGraphics())
        graphical = graphics->CopySettings();
    Korvane::Core::Profiles::LoadStartupProfiles(*profiles, graphical.get());
}

void Startup::RegisterProfileExtensions()
{
    // The screen's width and height from the system metrics go to the extensions.
    if (Korvane::Core::Profile* profiles = Korvane::Core::Root::Get()->GetProfiles())
        Korvane::Core::Profiles::RegisterEngineExtensions(*profiles,
                                                          Korvane::OS::GetSystemMetrics(Korvane::OS::SM_CXSCREEN),
                                                          Korvane::OS::GetSystemMetrics(Korvane::OS::SM_CYSCREEN));
}

void Startup::CreateEnvironment()
{
    auto* environment = new Environment();
    environment->MakeCurrent();
    // The GUI renderer below is made only with a graphics device, so GetGuiRenderer can be null
    // later, as BindInput allows.
    environment->SetCommonMenuManager(std::make_unique<CommonMenuManager>());
    // The GUI renderer draws over the device's frames; without a device there is nothing
    // to draw on.
    if (Korvane::Core::Root::Get()->GetGraphics())
        environment->SetGuiRenderer(
            std::make_unique<Tools::SkeinRenderer>(&environment->GetFrameGroup(), environment));
}

void Startup::CreateDesktop()
{
    Korvane::Core::Root* root = Korvane::Core::Root::Get();
    // The desktop uses the root's file manager and fonts and takes the root's language.
    auto desktop = std::make_unique<Skein::Surfaces::Desktop>(root->GetFileMan(), root->GetFonts());
    desktop->SetLanguage(root->GetLanguage());
    // The renderer sizes the desktop to the screen.
    Environment::Current()->SetDesktop(std::move(desktop));
    // Styles load only after SetDesktop, since LoadStyles finds the desktop through the
    // environment.
    LoadStyles();
}

void Startup::LoadStyles()
{
    Skein::Surfaces::Desktop* desktop = Environment::Current()->GetDesktop();
    Korvane::Core::VirtualFileMan* files = Korvane::Core::Root::Get()->GetFileMan();
    if (!desktop || !files)
        return;
    // A style sheet a game does not ship is skipped; one that is there must read.
    for (const char16_t* path : {u"./data/ui/Main Style.cps", u"./data/ui/Opening Menu Style.cps",
                                 u"./data/ui/Modelviewer.cps", u"./data/ui/World Menus.cps",
                                 u"./data/ui/Settings Menu.cps"})
        if (files->Exists(path))
            desktop->LoadStyle(path);
}

void Startup::CreateRenderColours()
{
    Environment::Current()->SetRenderColours(std::make_unique<Tools::RenderColours>(0));
}

void Startup::BindInput()
{
    Environment* environment = Environment::Current();
    Korvane::Input::InputManager* input = Korvane::Core::Root::Get()->GetInput();
    Skein::Surfaces::Desktop* desktop = environment->GetDesktop();
    // Input binds only with an input manager, a desktop and at least one pointer device and
    // keyboard; otherwise the desktop gets no input ports.
    if (!input || !desktop || input->PointerDevices().empty() || input->Keyboards().empty())
        return;
    // Only the first pointer device and the first keyboard are used: the cursor's OutputA, the
    // buttons and the characters feed the desktop.
    const auto& pointer = input->PointerDevices()[0];
    const auto& keyboard = input->Keyboards()[0];
    desktop->BindInput(pointer.cursor->OutputA(), pointer.buttons->Output(), keyboard.characters->Output());
    desktop->BindKeys(keyboard.keys->Output());
    // The GUI renderer, when one was made, also receives the key output.
    if (Tools::SkeinRenderer* renderer = environment->GetGuiRenderer())
        renderer->BindKeys(keyboard.keys->Output());
}

void Startup::QueueFrameTasks()
{
    // Both chains start in the environment's frame group, and each later step queues its follower
    // in the same group.
    Korvane::Tasks::PriorityGroup* frames = &Environment::Current()->GetFrameGroup();
    AddFollower(new Update(), frames);
    AddFollower(new HandleInput(), frames);
}

} // namespace Toolbox::Core::Tasks
