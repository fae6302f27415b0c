// The launch, main loop, drain and teardown of the engine root (declared in
// core/Root.h). They live in the platform layer because they build and destroy the
// managers of every layer up to it.

#include "core/Root.h"
#include "core/RootLaunchInterface.h"
#include "core/collections/KeyValues.h"
#include "core/debug/Assert.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "io/VirtualFileMan.h"
#include "io/profiles/Profile.h"
#include "platform/audio/AudioManager.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/input/InputManager.h"
#include "platform/os/Message.h"
#include "platform/os/MessageBox.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Signals.h"
#include "platform/os/SystemMetrics.h"
#include "platform/os/Time.h"
#include "platform/os/Window.h"
#include "platform/text/FontManager.h"
#include "platform/text/LanguageDictionary.h"

#include <FreeImage.h>

#include <algorithm>
#include <new>

namespace Korvane::Core
{

namespace
{
// The main loop sleeps until a window message arrives or it is woken (a task error,
// the task manager stopping, a settings edit); the bound keeps its checks going should
// a wake ever be missed.
constexpr std::uint32_t MainLoopWaitLimit = 100;

// Prefers the wide string value and otherwise widens a narrow one; a null node, or a node with
// neither, gives an empty string.
std::u16string TextOf(const Collections::KeyValues* node)
{
    if (!node)
        return {};
    if (const char16_t* wide = node->WStringValue())
        return wide;
    if (const char* narrow = node->StringValue())
        return Strings::Widen(narrow);
    return {};
}
} // namespace

int Root::RunProgram(std::u16string_view gameTitle, const std::function<void()>& startGame)
{
    // A fault inside a library (most often out of memory) still says what happened.
    OS::InstallFaultHandlers();
    OS::SetProgramPhase(OS::ProgramPhase::Launch);
    try
    {
        // startGame is expected to call Launch, which sets launched; returning without it counts
        // as a fatal exception.
        Root* root = Get();
        root->CreateTaskManager();
        startGame();
        if (!root->launched)
            throw new Debug::Exception(u"No launching function defined.");
        // errorShown is set when Launch has already shown its own error, so the exit code is 1
        // without a second box.
        return root->errorShown ? 1 : 0;
    }
    catch (const std::bad_alloc&)
    {
        OS::ShowMessageBox(nullptr, u"There is not enough memory to run " + std::u16string(gameTitle) + u".",
                           u"Fatal Error", OS::MB_OK);
        return 1;
    }
    catch (Debug::Exception* caught)
    {
        // Owned here so that the caught exception is deleted after its text is shown.
        std::unique_ptr<Debug::Exception> owned(caught);
        OS::ShowMessageBox(nullptr,
                           u"    There has been a fatal exception in\n    " + std::u16string(gameTitle) + u":\n\n" +
                               Debug::Exception::DescribeOrEmpty(owned.get()),
                           u"Fatal Exception.", OS::MB_OK);
        return 1;
    }
    catch (...)
    {
        OS::ShowMessageBox(nullptr, u"There has been a fatal error in this program. There is no further data.",
                           u"Fatal Error", OS::MB_OK);
        return 1;
    }
}

bool Root::Launch(const Collections::KeyValues* launchSettings, RootLaunchInterface* launchInterface,
                  Tasks::Task* firstTask)
{
    // Owned at once, so the first task is freed if the launch fails before RunMainLoop takes it.
    std::unique_ptr<Tasks::Task> pendingFirstTask(firstTask);
    try
    {
        try
        {
            {
                // settingsChanged is cleared under settingsLock, the lock ApplyEditedSettings also
                // takes, so the main loop starts with no pending edit.
                Threads::Guard guard(settingsLock);
                if (launchSettings)
                    settings->Merge(*launchSettings, true);
                launched = true;
                settingsChanged = false;
            }
            // A null interface is replaced by the base RootLaunchInterface; either one is deleted
            // when this block ends, after LaunchManagers.
            std::unique_ptr<RootLaunchInterface> owned(launchInterface ? launchInterface : new RootLaunchInterface());
            LaunchManagers(owned.get());
        }
        catch (Debug::Exception* caught)
        {
            // Each stage wraps its failures in one Debug::Exception whose text names the stage
            // (launching or running); the outer catch shows it.
            throw new Debug::Exception(u"Exception launching Korvane", caught);
        }
        catch (const std::bad_alloc&)
        {
            throw new Debug::Exception(u"Out of memory launching Korvane.");
        }
        catch (...)
        {
            throw new Debug::Exception(u"Unknown error launching Korvane.");
        }

        try
        {
            // Ownership of the first task passes to RunMainLoop, which hands it to the task
            // manager.
            RunMainLoop(pendingFirstTask.release());
        }
        catch (Debug::Exception* caught)
        {
            throw new Debug::Exception(u"Exception running Korvane", caught);
        }
        catch (const std::bad_alloc&)
        {
            throw new Debug::Exception(u"Out of memory running Korvane.");
        }
        catch (...)
        {
            throw new Debug::Exception(u"Unknown error running Korvane.");
        }
    }
    catch (Debug::Exception* caught)
    {
        // Every failure ends here: the phase becomes Shutdown, errorShown makes RunProgram return
        // 1, and Launch returns false without reaching TearDown.
        std::unique_ptr<Debug::Exception> owned(caught);
        OS::SetProgramPhase(OS::ProgramPhase::Shutdown);
        errorShown = true;
        OS::ShowMessageBox(nullptr, u"There has been an error:\n\n" + Debug::Exception::DescribeOrEmpty(owned.get()),
                           u"", OS::MB_OK);
        return false;
    }
    TearDown();
    return true;
}

void Root::LaunchManagers(RootLaunchInterface* launchInterface)
{
    // The interface receives the merged settings first, so PrepareSettings and the Before hooks
    // see the launch values.
    launchInterface->SetSettings(settings.get());
    launchInterface->PrepareSettings();

    launchInterface->BeforeFiles();
    // The file manager comes first, because the profiles, the language dictionary and the fonts
    // are built on it.
    fileMan = launchInterface->CreateFiles().release();
    fileMan->MountFromSettings(settings->Lookup("Files", true));

    FreeImage_Initialise(FALSE);
    imageLibraryStarted = true;

    launchInterface->BeforeProfiles();
    profiles = launchInterface->CreateProfiles().release();
    // Profile::Init throws when the profile folder cannot be made or written, which ends the
    // launch.
    profiles->Init(*settings->Lookup("Profiles", true));

    launchInterface->BeforeLanguage();
    language = launchInterface->CreateLanguage().release();
    language->Initialise(*settings->Lookup("Language", true));

    launchInterface->BeforeResources();
    resources = launchInterface->CreateResources().release();
    settings->Lookup("Resources", true);

    // Input exists before the graphical manager, whose message handler forwards to it.
    input = new Input::InputManager();
    settings->Lookup("Input", true);
    input->AddStandardNodes();

    Collections::KeyValues* gameTitle = settings->Lookup("Game/Title", true);
    // A game title without text becomes "Nightfold"; the window title copies it only when it has
    // no value of its own.
    if (TextOf(gameTitle).empty())
        gameTitle->SetWString("", u"Nightfold");
    Collections::KeyValues* windowTitle = settings->Lookup("Graphical/Title", true);
    if (!windowTitle->HasValue())
        windowTitle->CopyValue(*gameTitle);

    // Graphical manager: the window and the device, from the "Graphical" node.
    graphics = new Graphical::GraphicalManager(*settings->Lookup("Graphical", true));
    // The null check matters because TearDown deletes the input manager before the graphical
    // manager is shut down; messages then count as unhandled.
    graphics->SetMessageHandler([this](const OS::Message& message) {
        // The input manager handles WM_CLOSE (the root's CloseRequested; the window stays
        // until the teardown) and the input messages.
        return input && input->HandleWindowMessage(message.id, message.wParam, message.lParam);
    });
    window = graphics->GetWindow();

    // Audio manager: created with its own copy of the "Audio" node, then the device opened.
    audio = new Audio::AudioManager();
    // Find may give null; the audio manager then uses an empty "Audio" tree.
    audio->Initialise(settings->Find("Audio"));
    // Input is configured only now, once the window exists.
    input->Configure(*settings->Lookup("Input", true), window);
    fonts = new Text::FontManager(*fileMan);
    fonts->Initialise(*settings->Lookup("Fonts", true));
}

void Root::RunMainLoop(Tasks::Task* firstTask)
{
    {
        // Installed under wakeLock, the same lock TearDown takes to clear it.
        std::lock_guard<std::mutex> guard(wakeLock);
        wakeMainThread = [] { OS::MessageQueue::Wake(); };
    }
    taskManager->SetWakeHandler([] { OS::MessageQueue::Wake(); });
    taskManager->Add(firstTask, nullptr, true);
    OS::SetProgramPhase(OS::ProgramPhase::Frame);

    for (;;)
    {
        // A task error is checked before the running state, so it is still thrown when it also
        // stopped the task manager; Launch wraps it as a running error.
        if (Debug::Exception* taskError = taskManager->TakeError())
            throw taskError;
        if (!taskManager->IsRunning())
            break;
        PumpMessages();
        // Edited settings are applied on the main thread, between pumping messages and the device
        // check.
        if (settingsChanged)
        {
            try
            {
                ApplyEditedSettings();
            }
            catch (Debug::Exception* caught)
            {
                throw new Debug::Exception(u"Exception updating Korvane", caught);
            }
        }
        graphics->TestCooperativeLevel();
#ifdef CORVELLE_SPIN_WAITS
        OS::Sleep(0);
#else
        // Waits for a message or a wake for at most MainLoopWaitLimit; the spin build only yields
        // instead.
        OS::MessageQueue::Wait(MainLoopWaitLimit);
#endif
    }

    OS::SetProgramPhase(OS::ProgramPhase::Shutdown);
    // Drain runs after the loop ends, with the phase already set to Shutdown.
    taskManager->Drain();
}

void Root::PumpMessages()
{
    input->PumpMessages();
}

void Root::ApplyEditedSettings()
{
    KORVANE_ASSERT(editedSettings);
    Threads::Guard guard(settingsLock);
    // The graphical manager receives only the edited "Graphical" node and applies it only if it
    // reports a change; the whole edited tree is then merged into the settings and the flag is
    // cleared, all under settingsLock.
    if (const Collections::KeyValues* graphical = editedSettings->Find("Graphical"))
        graphics->SetSettings(*graphical);
    if (graphics->IsChanged())
        graphics->ApplySettings();
    settings->Merge(*editedSettings, true);
    settingsChanged = false;
}

void Root::TearDown()
{
    OS::SetProgramPhase(OS::ProgramPhase::Shutdown);
    {
        // The wake function is cleared first, under wakeLock, so it is not called while the
        // managers are being freed.
        std::lock_guard<std::mutex> guard(wakeLock);
        wakeMainThread = nullptr;
    }
    // Managers go roughly in the reverse order of LaunchManagers: fonts and input first, then the
    // graphical and audio managers.
    delete fonts; // FreeType closed, font list freed
    fonts = nullptr;
    delete input;
    input = nullptr;
    // Graphical manager: window destroyed, device released (the object stays).
    if (graphics)
        graphics->Shutdown();
    window = nullptr;
    // Audio manager: context released and destroyed, device closed.
    if (audio)
    {
        audio->Shutdown();
        delete audio;
        audio = nullptr;
    }
    delete resources;
    resources = nullptr;
    // Task threads are stopped and the task manager is freed before the profiles, the image
    // library and the file manager go; the file manager goes last, since the profiles and fonts
    // were built on it.
    taskManager->StopThreads();
    taskManager.reset();
    delete profiles;
    profiles = nullptr;
    if (imageLibraryStarted)
    {
        FreeImage_DeInitialise();
        imageLibraryStarted = false;
    }
    delete fileMan;
    fileMan = nullptr;
}

void RootLaunchInterface::DefaultScreenSize()
{
    // A width or height of zero or less is replaced by the system screen size, so a Width of -1
    // becomes the SM_CXSCREEN value; a missing key reads as 1024 or 768 and is left alone.
    if (settings->GetInt("Graphical/Resolution/Width", 1024) <= 0)
        settings->SetInt("Graphical/Resolution/Width", OS::GetSystemMetrics(OS::SM_CXSCREEN));
    if (settings->GetInt("Graphical/Resolution/Height", 768) <= 0)
        settings->SetInt("Graphical/Resolution/Height", OS::GetSystemMetrics(OS::SM_CYSCREEN));
}

std::unique_ptr<VirtualFileMan> RootLaunchInterface::CreateFiles()
{
    return std::make_unique<VirtualFileMan>();
}

std::unique_ptr<Text::LanguageDictionary> RootLaunchInterface::CreateLanguage()
{
    // Relies on the root's file manager, so it works only after the result of CreateFiles has been
    // stored in the root, as LaunchManagers does.
    return std::make_unique<Text::LanguageDictionary>(*Root::Get()->GetFileMan());
}

std::unique_ptr<Profile> RootLaunchInterface::CreateProfiles()
{
    // Relies on the stored file manager in the same way as CreateLanguage.
    return std::make_unique<Profile>(*Root::Get()->GetFileMan());
}

} // namespace Korvane::Core
