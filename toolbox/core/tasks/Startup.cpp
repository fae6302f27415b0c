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
    Environment::Current()->SetHideCursor(hideCursor);
    if (Korvane::Input::InputManager* input = Korvane::Core::Root::Get()->GetInput())
        input->SetHideCursor(hideCursor);
    QueueFrameTasks();
}

void Startup::OpenFirstMenu()
{
    // The opening menu joins with the menus; the settings menu is the common one.
    if (CommonMenuManager* menus = Environment::Current()->GetCommonMenuManager())
        menus->OpenSettingsMenu();
}

void Startup::LoadProfiles()
{
    RegisterProfileExtensions();
    Korvane::Core::Root* root = Korvane::Core::Root::Get();
    Korvane::Core::Profile* profiles = root->GetProfiles();
    if (!profiles)
        return;
    std::unique_ptr<Korvane::Collections::KeyValues> graphical;
    if (Korvane::Graphical::GraphicalManager* graphics = root->GetGraphics())
        graphical = graphics->CopySettings();
    Korvane::Core::Profiles::LoadStartupProfiles(*profiles, graphical.get());
}

void Startup::RegisterProfileExtensions()
{
    if (Korvane::Core::Profile* profiles = Korvane::Core::Root::Get()->GetProfiles())
        Korvane::Core::Profiles::RegisterEngineExtensions(*profiles,
                                                          Korvane::OS::GetSystemMetrics(Korvane::OS::SM_CXSCREEN),
                                                          Korvane::OS::GetSystemMetrics(Korvane::OS::SM_CYSCREEN));
}

void Startup::CreateEnvironment()
{
    auto* environment = new Environment();
    environment->MakeCurrent();
    environment->SetCommonMenuManager(std::make_unique<CommonMenuManager>());
}

void Startup::CreateDesktop()
{
    LoadStyles();
}

void Startup::LoadStyles()
{
}

void Startup::CreateRenderColours()
{
    Environment::Current()->SetRenderColours(std::make_unique<Tools::RenderColours>(0));
}

void Startup::BindInput()
{
}

void Startup::QueueFrameTasks()
{
    Korvane::Tasks::PriorityGroup* frames = &Environment::Current()->GetFrameGroup();
    AddFollower(new Update(), frames);
    AddFollower(new HandleInput(), frames);
}

} // namespace Toolbox::Core::Tasks
