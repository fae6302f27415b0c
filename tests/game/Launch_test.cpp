// The program's launch, main loop and error reports, run for real (window included) in a
// child process each, because the engine root exists once per process. The child prints
// the message boxes it recorded and ends with the program's exit status; the parent
// matches the exact texts.

#include "core/Root.h"
#include "core/RootLaunchInterface.h"
#include "core/collections/KeyValues.h"
#include "core/debug/Assert.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "core/tasks/PriorityGroup.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "game/GameLaunch.h"
#include "game/tasks/LaunchInterface.h"
#include "game/tasks/WaitForClose.h"
#include "platform/os/MessageBox.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

using Korvane::Collections::KeyValues;
using Korvane::Core::Root;
using Korvane::Debug::Exception;
using testing::HasSubstr;

namespace
{

// Wraps a callable as an engine task, so the tests can hand lambdas to Launch as its first task
// and to the task manager; Run only calls the stored body.
class FunctionTask : public Korvane::Tasks::Task
{
public:
    explicit FunctionTask(std::function<void()> body) : body(std::move(body)) {}
    void Run() override { body(); }

private:
    std::function<void()> body;
};

// Writes to stderr and flushes at once, so each line is out before the child ends with std::_Exit,
// which skips the usual exit-time cleanup. EXPECT_EXIT matches this stderr text.
void Print(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// Runs the program the way the entry point does, with `startGame` in place of the
// game's start, then prints every recorded box as "[box <caption>]\n<text>\n[end]\n" and
// ends the process with the program's exit status.
[[noreturn]] void RunProgramAndExit(const std::function<void()>& startGame)
{
    // With no usable DISPLAY, the video system is pointed at SDL's offscreen driver so the window
    // can still be made. The last argument 0 keeps any SDL_VIDEODRIVER that is already set.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The launch reads the game's language folder, which the build makes in the game folder.
    std::filesystem::current_path(CORVELLE_BINARY_DIR "/game");
    // Collects the message boxes the run shows. They are printed after RunProgram returns, so the
    // parent can match their captions and texts.
    Korvane::OS::MessageBoxRecorder recorder;
    // RunProgram calls startGame, reports failures as boxes and returns the exit status. The tests
    // expect 0 after a clean close and 1 after any error box.
    int status = Root::RunProgram(Corvel::GameTitle, startGame);
    for (const auto& box : recorder.Boxes())
        Print("[box " + Korvane::Strings::ToUtf8(box.caption) + "]\n" + Korvane::Strings::ToUtf8(box.text) +
              "\n[end]\n");
    Print("[status " + std::to_string(status) + "]\n");
    // std::_Exit ends the child without static destructors or atexit handlers, so the parent sees
    // exactly the status RunProgram returned.
    std::_Exit(status);
}

// Launches the game's settings and interface with `firstTask`.
void LaunchGame(Korvane::Tasks::Task* firstTask)
{
    // The settings belong to this function. Launch runs the program through teardown (the tests
    // print after it returns), so the settings outlive the whole run.
    std::unique_ptr<KeyValues> settings = Corvel::BuildLaunchSettings();
    Root::Get()->Launch(settings.get(), new Corvel::Tasks::LaunchInterface(), firstTask);
}

// A first task that closes the window the way the user does and lets `body` run first.
Korvane::Tasks::Task* CloseAfter(std::function<void()> body)
{
    // The waiting task must exist before body runs and before WM_CLOSE is posted. It is only added
    // to the task manager after the post, so a listener made later could miss the close request.
    auto* waitForClose = new Corvel::Tasks::WaitForClose(); // listens from now on
    return new FunctionTask([waitForClose, body] {
        body();
        // Posting WM_CLOSE to the window's queue closes it the way a user does, through the same
        // message path.
        Korvane::OS::MessageQueue::Post(Root::Get()->GetWindow(), Korvane::OS::WM_CLOSE);
        Root::Get()->GetTaskManager()->Add(waitForClose, nullptr);
    });
}

// The "threadsafe" style makes gtest re-run the test binary for each EXPECT_EXIT child instead of
// forking the current process. This matters because the engine root exists once per process and
// the engine runs worker threads.
class LaunchDeathTest : public testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace

// The first task prints the title and client size that the game's launch settings produced. After
// Launch returns, the child prints whether the root still holds a window. A clean close must exit
// 0 with no box at all.
TEST_F(LaunchDeathTest, ClosingTheWindowEndsTheProgramCleanly)
{
    EXPECT_EXIT(RunProgramAndExit([] {
                    LaunchGame(CloseAfter([] {
                        Korvane::OS::Window* window = Root::Get()->GetWindow();
                        Print("[title " + Korvane::Strings::ToUtf8(window->Title()) + "]\n");
                        Print("[size " + std::to_string(window->ClientWidth()) + "x" +
                              std::to_string(window->ClientHeight()) + "]\n");
                    }));
                    Print(std::string("[window after teardown ") + (Root::Get()->GetWindow() ? "kept" : "gone") +
                          "]\n");
                }),
                testing::ExitedWithCode(0),
                testing::AllOf(HasSubstr("[title Corvelle 1.0.0]\n[size 400x500]\n"),
                               HasSubstr("[window after teardown gone]\n[status 0]\n"), testing::Not(HasSubstr("[box"))));
}

TEST_F(LaunchDeathTest, QuitEndsTheLoopWhileQueuedTasksStillRun)
{
    // Twenty slow tasks in a one-slot group are queued just before the close: the main
    // loop ends on Quit, and the workers and the drain finish every one of them before
    // the teardown.
    EXPECT_EXIT(RunProgramAndExit([] {
                    // These are static so the capture-less task lambdas can reach them and so they
                    // outlive every queued task, including those still draining after Quit.
                    static Korvane::Tasks::PriorityGroup oneSlot(nullptr, 1, 0);
                    static std::atomic<int> finished{0};
                    LaunchGame(CloseAfter([] {
                        for (int task = 0; task < 20; ++task)
                            Root::Get()->GetTaskManager()->Add(new FunctionTask([] {
                                                                   std::this_thread::sleep_for(
                                                                       std::chrono::milliseconds(5));
                                                                   ++finished;
                                                               }),
                                                               &oneSlot);
                    }));
                    // This is printed after Launch returns. A count of 20 shows that all twenty 5
                    // ms tasks ran in the one-slot group before teardown, about 100 ms of work,
                    // although Quit came right after they were queued.
                    Print("[finished " + std::to_string(finished.load()) + "]\n");
                }),
                testing::ExitedWithCode(0), HasSubstr("[finished 20]\n[status 0]"));
}

TEST_F(LaunchDeathTest, EditedSettingsReachSettingsBetweenFrames)
{
    EXPECT_EXIT(RunProgramAndExit([] {
                    LaunchGame(CloseAfter([] {
                        Root* root = Root::Get();
                        KeyValues edits("Settings");
                        edits.SetInt("Game/Edited", 5);
                        // EditSettings only records the edit. The loop below spins until
                        // HasSettingsChanged turns false, which is the main thread applying the
                        // edit between frames.
                        root->EditSettings(edits);
                        // Applied by the main thread, never by this one.
                        while (root->HasSettingsChanged())
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        // The settings are read under the root's settings lock, because the main
                        // thread writes them while applying edits.
                        Korvane::Threads::Guard guard(root->GetSettingsLock());
                        Print("[applied " + std::to_string(root->GetSettings()->IntOf("Game/Edited", 0)) + "]\n");
                    }));
                    // After teardown, the edited-settings copy still holds the 5, so applying an
                    // edit does not clear it.
                    Print("[kept in edits " +
                          std::to_string(Root::Get()->GetEditedSettings()->IntOf("Game/Edited", 0)) + "]\n");
                }),
                testing::ExitedWithCode(0), HasSubstr("[applied 5]\n[kept in edits 5]\n[status 0]"));
}

// An empty start never calls Launch. RunProgram reports "No launching function defined." in the
// Fatal Exception box and returns 1.
TEST_F(LaunchDeathTest, MissingLaunchShowsTheFatalExceptionBox)
{
    EXPECT_EXIT(RunProgramAndExit([] {}), testing::ExitedWithCode(1),
                HasSubstr("[box Fatal Exception.]\n    There has been a fatal exception in\n    Corvelle 1.0.0:\n\n"
                          "- <Exception>:\n  No launching function defined.\n[end]\n[status 1]"));
}

TEST_F(LaunchDeathTest, SomethingElseThrownOutsideTheLaunchShowsTheFatalErrorBox)
{
    // A thrown int is not an Exception, so there is no text to show beyond the generic fatal-error
    // message.
    EXPECT_EXIT(RunProgramAndExit([] { throw 5; }), testing::ExitedWithCode(1),
                HasSubstr("[box Fatal Error]\nThere has been a fatal error in this program. There is no further "
                          "data.\n[end]\n[status 1]"));
}

TEST_F(LaunchDeathTest, TaskExceptionShowsThreeLinkedTexts)
{
    EXPECT_EXIT(RunProgramAndExit([] {
                    // An Exception thrown by pointer from a task is wrapped twice. The box lists
                    // the outermost first: "running Korvane", then "during task", then the
                    // original with its file and line.
                    LaunchGame(new FunctionTask([] { throw new Exception(u"Cannot load «./scene.xml».", "Scene.cpp", 42); }));
                }),
                testing::ExitedWithCode(1),
                HasSubstr("[box ]\nThere has been an error:\n\n"
                          "- <Exception>:\n  Exception running Korvane\n\n"
                          "- <Exception>:\n  Fatal exception during task.\n\n"
                          "- <Exception>:\nIn Scene.cpp, l. 42\n  Cannot load «./scene.xml».\n[end]\n[status 1]"));
}

TEST_F(LaunchDeathTest, AssertionInATaskShowsTheStringThrownText)
{
    // The expected assertion text comes from MakeAssertionText with the same file, line and
    // condition as the failing call. That way the test does not depend on how that text is laid
    // out.
    std::unique_ptr<Korvane::Strings::WString> assertion(
        Korvane::Debug::MakeAssertionText("Player.cpp", 7, "gesture != nullptr"));
    std::string expected = "[box ]\nThere has been an error:\n\n- <Exception>:\n  Exception running Korvane\n\n"
                           "- <Exception>:\n  String thrown during task:\n«\n" +
                           Korvane::Strings::ToUtf8(assertion->GetView()) + "\n»\n[end]\n[status 1]";
    EXPECT_EXIT(RunProgramAndExit([] {
                    LaunchGame(new FunctionTask([] { Korvane::Debug::FailAssertion("Player.cpp", 7, "gesture != nullptr"); }));
                }),
                testing::ExitedWithCode(1), HasSubstr(expected));
}

TEST_F(LaunchDeathTest, LaunchErrorsAreWrappedAsLaunching)
{
    struct FailingInterface : Korvane::Core::RootLaunchInterface
    {
        // An Exception thrown while the settings are prepared is wrapped as "Exception launching
        // Korvane" rather than as a task error.
        void PrepareSettings() override { throw new Exception(u"Bad settings."); }
    };
    EXPECT_EXIT(RunProgramAndExit([] {
                    Root::Get()->Launch(nullptr, new FailingInterface(), new FunctionTask([] {}));
                }),
                testing::ExitedWithCode(1),
                HasSubstr("[box ]\nThere has been an error:\n\n- <Exception>:\n  Exception launching Korvane\n\n"
                          "- <Exception>:\n  Bad settings.\n[end]\n[status 1]"));

    struct ThrowingInterface : Korvane::Core::RootLaunchInterface
    {
        // A non-Exception thrown during the launch has no text, so only "Unknown error launching
        // Korvane." appears.
        void BeforeResources() override { throw 3; }
    };
    EXPECT_EXIT(RunProgramAndExit([] {
                    Root::Get()->Launch(nullptr, new ThrowingInterface(), new FunctionTask([] {}));
                }),
                testing::ExitedWithCode(1),
                HasSubstr("[box ]\nThere has been an error:\n\n- <Exception>:\n  Unknown error launching Korvane.\n"
                          "[end]\n[status 1]"));
}

TEST_F(LaunchDeathTest, ADisplayThatCannotBeOpenedEndsTheStartWithAClearMessage)
{
    // Not a game without a window (SDL's "offscreen" fall-back): an error and status 1.
    EXPECT_EXIT(RunProgramAndExit([] {
                    // DISPLAY is pointed at a display the test expects cannot be opened, and the
                    // offscreen override set by RunProgramAndExit is removed. The video start must
                    // then fail before the first task runs.
                    setenv("DISPLAY", ":9417", 1);
                    unsetenv("SDL_VIDEODRIVER");
                    LaunchGame(new FunctionTask([] { Print("[first task ran]\n"); }));
                }),
                testing::ExitedWithCode(1),
                testing::AllOf(HasSubstr("  Exception launching Korvane\n"),
                               HasSubstr("Cannot start the video system: the display \":9417\" cannot be opened"),
                               HasSubstr("[status 1]"), testing::Not(HasSubstr("[first task ran]"))));
}

// Each case presets some titles, runs the base PrepareSettings and checks the results. Game/Title
// falls back to a default. Graphical/Title is filled from the game title as a wide string unless
// it was set already.
TEST(RootLaunchInterface, BasePreparationFillsTheTitles)
{
    struct Case
    {
        const char* name;
        std::function<void(KeyValues&)> given;
        std::u16string gameTitle;
        std::u16string windowTitle;
    };
    const Case cases[] = {
        {"nothing set", [](KeyValues&) {}, u"Nightfold Game", u"Nightfold Game"},
        {"game title set", [](KeyValues& settings) { settings.SetString("Game/Title", "Corvelle 1.0.0"); },
         u"Corvelle 1.0.0", u"Corvelle 1.0.0"},
        {"window title kept",
         [](KeyValues& settings) {
             settings.SetString("Game/Title", "Game");
             settings.SetString("Graphical/Title", "Window");
         },
         u"Game", u"Window"},
    };
    for (const Case& test : cases)
    {
        KeyValues settings("Settings");
        test.given(settings);
        Korvane::Core::RootLaunchInterface launchInterface;
        launchInterface.SetSettings(&settings);
        launchInterface.PrepareSettings();
        // Game/Title stays narrow when a case set it with SetString, but is wide when the launch
        // filled it. Both forms are read and compared as UTF-16.
        std::u16string gameTitle = settings.TypeOf("Game/Title") == Korvane::Collections::ValueType::WString
                                       ? settings.WStringOf("Game/Title", u"")
                                       : Korvane::Strings::Widen(settings.StringOf("Game/Title", ""));
        EXPECT_EQ(gameTitle, test.gameTitle) << test.name;
        EXPECT_EQ(settings.TypeOf("Graphical/Title"), Korvane::Collections::ValueType::WString) << test.name;
        EXPECT_EQ(std::u16string(settings.WStringOf("Graphical/Title", u"")), test.windowTitle) << test.name;
    }
}

// The preset Window Width of 1 ends up as 400, so the game's preparation overwrites the window
// size rather than only filling gaps.
TEST(RootLaunchInterface, GameInterfaceSetsWindowSizeAndPack)
{
    KeyValues settings("Settings");
    settings.SetInt("Graphical/Resolution/Window Width", 1);
    Corvel::Tasks::LaunchInterface launchInterface;
    launchInterface.SetSettings(&settings);
    launchInterface.PrepareSettings();
    EXPECT_EQ(settings.IntOf("Graphical/Resolution/Window Width", 0), 400);
    EXPECT_EQ(settings.IntOf("Graphical/Resolution/Window Height", 0), 500);
    EXPECT_EQ(std::u16string(settings.WStringOf("Files/MountIfPossible/0", u"")), u"data.nfpacked");
    EXPECT_EQ(settings.Find("Graphical/Title"), nullptr) << "the game's preparation leaves the title to the launch";
}
