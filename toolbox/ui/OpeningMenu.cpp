/*
 * Wires the start menu's three buttons. "Play" closes the common menus, queues a task that creates
 * and initialises a world, and requests this menu's close. "Quit" opens a two-button MessageBox,
 * polls its shared result every 50 ms in TimedUpdate and posts the root's close request on Yes.
 * Loaded also fills the build and game-name labels and disables the model-viewer button unless a
 * derived menu provides a viewer.
 */
#include "toolbox/ui/OpeningMenu.h"

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "gui/surfaces/widgets/Window.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/ui/LoginMenu.h"
#include "toolbox/ui/MessageBox.h"

namespace Toolbox::UI
{

using Korvane::Threads::Guard;
using Skein::Surfaces::Surface;

namespace
{

// Makes a plain world the environment's and builds it, off the GUI's thread (the world
// waits for its menus, which the GUI builds).
class StartWorldTask : public Korvane::Tasks::Task
{
public:
    // Returns when there is no environment or a world already exists, so a second Play does not
    // replace it. The world is given to the environment before Initialise runs.
    void Run() override
    {
        Core::Environment* environment = Core::Environment::Current();
        if (!environment || environment->GetWorld())
            return;
        auto* world = new Entities::Base::World(Korvane::Core::Root::Get()->GetFileMan());
        environment->SetWorld(world);
        world->Initialise();
    }
};

} // namespace

OpeningMenu::OpeningMenu(Surface* parent, std::u16string_view layoutPath, std::u16string_view nodeName)
    : Menu(parent, layoutPath, nodeName)
{
}

std::u16string OpeningMenu::BuildText()
{
    // The build date is ASCII, so widening each char to one char16_t is exact.
    std::string date = __DATE__;
    return u"Built " + std::u16string(date.begin(), date.end());
}

void OpeningMenu::Loaded()
{
    play = FindPart(u"Play");
    modelManager = FindPart(u"ModelManager");
    quit = FindPart(u"Quit");
    Listen(play, u"OnPressed");
    Listen(modelManager, u"OnPressed");
    Listen(quit, u"OnPressed");
    if (modelManager && !HasModelViewer())
    {
        SetPartDisabled(modelManager, true);
        modelManager->AddAdjective(u"Disabled");
    }
    SetPartText(FindPart(u"BuildTime"), BuildText());
    std::u16string name = u"Nightfold";
    Korvane::Core::Root* root = Korvane::Core::Root::Get();
    // The settings are read under their lock; a wide "Game/Name" wins over a narrow one, which is
    // widened byte by byte.
    if (Korvane::Collections::KeyValues* settings = root->GetSettings())
    {
        Guard guard(root->GetSettingsLock());
        if (const char16_t* wide = settings->WStringOf("Game/Name", nullptr))
            name = wide;
        else if (const char* narrow = settings->StringOf("Game/Name", nullptr))
            name = std::u16string(narrow, narrow + std::char_traits<char>::length(narrow));
    }
    SetPartText(FindPart(u"GameName"), name);
}

void OpeningMenu::HandleEvent(Surface* sender, std::u16string_view type,
                              Korvane::Collections::KeyValues* values)
{
    // Presses count only while the window exists; everything else, OnClose included, goes to the
    // base.
    if (type == u"OnPressed" && sender && window)
    {
        if (sender == play)
        {
            Play();
            return;
        }
        if (sender == modelManager)
        {
            // The menu is hidden, not closed, so ModelViewerClosed can show it again.
            if (OpenModelViewer())
                window->Hide();
            return;
        }
        if (sender == quit)
        {
            AskToQuit();
            return;
        }
    }
    Menu::HandleEvent(sender, type, values);
}

void OpeningMenu::ModelViewerClosed()
{
    if (window)
        window->Show();
}

void OpeningMenu::Play()
{
    Core::Environment* environment = Core::Environment::Current();
    if (Core::CommonMenuManager* manager = environment ? environment->GetCommonMenuManager() : nullptr)
    {
        manager->CloseLoginMenu();
        manager->CloseSettingsMenu();
        manager->CloseTechnicalMenu();
    }
    StartWorld();
    RequestClose();
}

void OpeningMenu::StartWorld()
{
    Core::Environment* environment = Core::Environment::Current();
    Korvane::Core::TaskManager* tasks = Korvane::Core::Root::Get()->GetTaskManager();
    // The task joins the environment's frame group; without a task manager, no world starts.
    if (environment && tasks)
        tasks->Add(new StartWorldTask(), &environment->GetFrameGroup());
}

void OpeningMenu::AskToQuit()
{
    // One question at a time: a Quit press while an answer handle is held is ignored.
    if (quitAnswer)
        return;
    auto* box = new MessageBox(GetParentSurface(), u"#Menu/Debug/WantToQuit", u"#MessageBoxDefaultTitle", true);
    quitAnswer = box->GetResult();
    Schedule(50);
}

void OpeningMenu::TimedUpdate()
{
    // A non-Pending answer is consumed once, and clearing the handle lets Quit ask again.
    if (quitAnswer && MessageBox::Read(quitAnswer) != MessageBox::Pending)
    {
        bool yes = MessageBox::Read(quitAnswer) == MessageBox::Yes;
        quitAnswer.Reset();
        // A menu already closing keeps its schedule, since its next timed update must still close
        // it.
        if (GetState() != Closing)
            Schedule(NotScheduled);
        if (yes)
            Korvane::Core::Root::Get()->CloseRequested().Post();
    }
    // The base still closes a menu that is Closing.
    Menu::TimedUpdate();
}

} // namespace Toolbox::UI
