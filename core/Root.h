#pragma once
// The engine root: one per process, created by the first Root::Get() and never deleted.
// It holds the live settings and the pending edits to them, the task manager, every
// platform manager, and the two events of the program's end: CloseRequested (the user
// asks to close) and Quit (the frame cycle has ended; the task manager stops on it).
//
// The root is declared in the core, but the launch builds managers of every layer above
// it. So Root::Launch, the main loop, the drain, the teardown, ApplyEditedSettings and
// RunProgram are defined in platform/RootLaunch.cpp, the lowest layer that sees all of
// them; this file defines what the core alone can do.
//
// Managers of higher layers are owned here through raw pointers because the teardown
// deletes them one by one in a fixed order.

#include "core/events/Event.h"
#include "core/threading/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::Tasks
{
class Task;
}

namespace Korvane::OS
{
class Window;
}

namespace Korvane::Audio
{
class AudioManager;
}

namespace Korvane::Graphical
{
class GraphicalManager;
}

namespace Korvane::Input
{
class InputManager;
}

namespace Korvane::Text
{
class FontManager;
class LanguageDictionary;
}

namespace Korvane::Core
{

class TaskManager;
class VirtualFileMan;
class RootLaunchInterface;
class LaunchResources;
class Profile;

class Root
{
public:
    // Creates the root on the first call. Not guarded: the program entry makes the
    // first call before any other thread exists.
    static Root* Get();

    // The program entry's protected region: creates the root and its task manager, runs
    // `startGame` (which builds the launch settings and calls Launch), and reports a
    // missing launch and every error that reaches it in a message box naming
    // `gameTitle`. Returns the process exit status: 0, or 1 after any error box.
    static int RunProgram(std::u16string_view gameTitle, const std::function<void()>& startGame);

    // Creates the task manager with its workers and clears the launched flag.
    void CreateTaskManager(int workerCount = 6);

    // Builds the managers from `launchSettings` (merged into Settings, not taken over),
    // queues `firstTask` (owned by the task manager from then on), runs the main loop,
    // drains the queue and tears down. `launchInterface` may be null (the base interface
    // is used); the launch deletes it once the managers exist. Returns false when an
    // error was shown to the user (the teardown is then skipped).
    bool Launch(const Collections::KeyValues* launchSettings, RootLaunchInterface* launchInterface,
                Tasks::Task* firstTask);

    // Any thread: merges `edits` into EditedSettings (overwriting) for the main thread
    // to apply between frames. The caller keeps `edits`.
    void EditSettings(const Collections::KeyValues& edits);
    // Main thread only: hands the graphical part of the edits to the graphical manager
    // and merges the edits into Settings.
    void ApplyEditedSettings();

    Collections::KeyValues* GetSettings() const { return settings.get(); }
    Collections::KeyValues* GetEditedSettings() const { return editedSettings.get(); }
    // Guards Settings, EditedSettings and the changed flag; taken before the graphical
    // manager's lock.
    Threads::CriticalSection& GetSettingsLock() { return settingsLock; }
    bool IsLaunched() const { return launched; }
    bool HasSettingsChanged() const { return settingsChanged.load(); }

    TaskManager* GetTaskManager() const { return taskManager.get(); }
    VirtualFileMan* GetFileMan() const { return fileMan; }
    LaunchResources* GetResources() const { return resources; }
    // User profiles and their extensions (Profiles).
    Profile* GetProfiles() const { return profiles; }
    // The program window: the graphical manager's, from the launch until the teardown.
    OS::Window* GetWindow() const { return window; }
    // The window and the drawing device (Graphical); shut down at teardown, never deleted.
    Graphical::GraphicalManager* GetGraphics() const { return graphics; }
    // Programs that run without the launch (tests, tools) install their own manager.
    void SetGraphics(Graphical::GraphicalManager* manager) { graphics = manager; }
    void SetFileMan(VirtualFileMan* manager) { fileMan = manager; }
    void SetProfiles(Profile* manager) { profiles = manager; }
    void SetLanguage(Text::LanguageDictionary* dictionary) { language = dictionary; }
    // Input devices, the entry nodes of the input graph, window messages (Input).
    Input::InputManager* GetInput() const { return input; }
    // OpenAL device and context, and the sources handed out (Audio).
    Audio::AudioManager* GetAudio() const { return audio; }
    // FreeType and the loaded fonts (Fonts); the first manager to go at teardown.
    Text::FontManager* GetFonts() const { return fonts; }
    // Localised strings (Language); never deleted.
    Text::LanguageDictionary* GetLanguage() const { return language; }
    // Places for the managers that later layers add (each with its accessor):
    //   profile manager    - user profiles and their extensions (Profiles)
    //   audio manager      - OpenAL device and context (Audio)

    Events::Event& CloseRequested() { return closeRequested; }
    Events::Event& Quit() { return quit; }

    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

private:
    Root();
    ~Root() = delete; // lives until the process ends

    // Defined with the launch (platform/RootLaunch.cpp).
    void LaunchManagers(RootLaunchInterface* launchInterface);
    void RunMainLoop(Tasks::Task* firstTask);
    void PumpMessages();
    void TearDown();

    std::unique_ptr<Collections::KeyValues> settings;
    std::unique_ptr<Collections::KeyValues> editedSettings;
    std::unique_ptr<TaskManager> taskManager;
    OS::Window* window = nullptr;
    Graphical::GraphicalManager* graphics = nullptr;
    Input::InputManager* input = nullptr;
    Audio::AudioManager* audio = nullptr;
    LaunchResources* resources = nullptr;
    VirtualFileMan* fileMan = nullptr;
    Profile* profiles = nullptr;
    Text::FontManager* fonts = nullptr;
    Text::LanguageDictionary* language = nullptr;
    Threads::CriticalSection settingsLock;
    bool launched = false;
    std::atomic<bool> settingsChanged{false};
    bool imageLibraryStarted = false;
    bool errorShown = false; // an error box ended the launch or the program
    Events::Event closeRequested;
    Events::Event quit;
    // Wakes the main loop (set by the launch), so edits are applied at once.
    std::function<void()> wakeMainThread;
    std::mutex wakeLock;
};

} // namespace Korvane::Core
