#include "platform/os/Video.h"

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "platform/os/Signals.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

namespace Korvane::OS
{

namespace
{
std::mutex startLock;
std::atomic<bool> started{false};

void SetWindowPixelFormat()
{
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

// Drivers that show nothing on a screen. SDL falls back to them by itself when the
// display cannot be opened; the game would then run with no window at all.
bool ShowsNothing(std::string_view driver)
{
    return driver == "offscreen" || driver == "dummy";
}

bool DriverAskedFor()
{
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER); // the hint, or SDL_VIDEODRIVER
    return asked && *asked;
}

std::string DisplayNotOpened(const std::string& reason)
{
    const char* display = std::getenv("DISPLAY");
    std::string text = display && *display ? "the display \"" + std::string(display) + "\" cannot be opened"
                                           : std::string("no display is named (DISPLAY is not set)");
    return reason.empty() ? text : text + " (" + reason + ")";
}

// One start of SDL's video. Returns SDL's reason on failure, empty on success; a start
// that was not asked for a driver and ended on one that shows nothing is undone and
// fails with `fellBack` set.
std::string StartOnce(bool& fellBack)
{
    fellBack = false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        std::string reason = SDL_GetError();
        return reason.empty() ? std::string("unknown SDL error") : reason;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!DriverAskedFor() && ShowsNothing(driver ? driver : ""))
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        fellBack = true;
        return {};
    }
    return {};
}

// Returns the reason on failure, empty on success.
std::string Start()
{
    if (started.load(std::memory_order_acquire))
        return {};
    std::lock_guard<std::mutex> guard(startLock);
    if (started.load(std::memory_order_relaxed))
        return {};
    // The window keeps running when it loses focus, and closing the last window is a
    // message to the game (WM_CLOSE), never a quit request of SDL's own.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A busy X server refuses a connection now and then (seen with Xvfb while many
    // clients come and go): a display that cannot be opened is tried again a few times
    // over about a second before the start fails. A driver asked for is tried once.
    constexpr int Attempts = 5;
    std::string reason;
    bool fellBack = false;
    for (int attempt = 0; attempt < Attempts; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(25 << attempt));
        reason = StartOnce(fellBack);
        if (reason.empty() && !fellBack)
            break;
        if (DriverAskedFor())
            return reason;
    }
    if (fellBack || !reason.empty())
        return DisplayNotOpened(fellBack ? std::string() : reason);
    SetWindowPixelFormat();
    // SDL turns SIGINT and SIGTERM into its quit event (WM_CLOSE here); a hang-up joins them.
    ForwardHangUpToTerminate();
    started.store(true, std::memory_order_release);
    return {};
}
} // namespace

void InitialiseVideo()
{
    std::string reason = Start();
    if (!reason.empty())
        throw new Debug::Exception(u"Cannot start the video system: " + Strings::FromUtf8(reason),
                                   __FILE__, __LINE__);
}

bool TryInitialiseVideo()
{
    return Start().empty();
}

bool VideoInitialised()
{
    return started.load(std::memory_order_acquire);
}

std::string VideoDriverName()
{
    if (!VideoInitialised())
        return {};
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}

} // namespace Korvane::OS
