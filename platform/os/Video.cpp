#include "platform/os/Video.h"

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "platform/os/Signals.h"

#include <SDL.h>

#include <atomic>
#include <mutex>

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

// Returns SDL's reason on failure, empty on success.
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        std::string reason = SDL_GetError();
        return reason.empty() ? std::string("unknown SDL error") : reason;
    }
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
