/*
 * Wraps one SDL window and routes the engine's messages to it. The constructor starts video,
 * creates a hidden OpenGL window and records it in a locked registry keyed by SDL's window
 * identifier, which FromIdentifier, All and Foreground read. Dispatch hands messages to the
 * procedure or to DefaultProcedure, whose WM_CLOSE handling calls Destroy. Destroy sends
 * WM_DESTROY, unregisters the window, then destroys it and nulls handle; the other members check
 * handle first and do nothing or return zero, empty or false once it is gone.
 */
#include "platform/os/Window.h"

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "platform/os/Video.h"

#include <SDL.h>

#include <mutex>
#include <unordered_map>

namespace Korvane::OS
{

namespace
{
// Live windows by SDL identifier, so queued SDL events find the window they belong to.
std::mutex registryLock;
// Guarded by registryLock. It holds raw pointers, so Destroy must erase an entry before its Window
// is gone.
std::unordered_map<std::uint32_t, Window*> registry;

SDL_Window* AsSdl(void* handle)
{
    return static_cast<SDL_Window*>(handle);
}
} // namespace

Window::Window(std::u16string_view title, std::int32_t clientWidth, std::int32_t clientHeight)
{
    // Video must be up before SDL_CreateWindow. When no display can be opened this throws instead
    // of returning.
    InitialiseVideo();
    std::string utf8Title = Strings::ToUtf8(title);
    SDL_Window* window = SDL_CreateWindow(utf8Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          clientWidth, clientHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        throw new Debug::Exception(u"Cannot create the window: " + Strings::FromUtf8(SDL_GetError()), __FILE__,
                                   __LINE__);
    handle = window;
    identifier = SDL_GetWindowID(window);
    std::lock_guard<std::mutex> guard(registryLock);
    // The window is registered last, once handle and identifier are set, so a lookup never finds a
    // half-made window. A failed creation throws before this point and registers nothing.
    registry[identifier] = this;
}

Window::~Window()
{
    // Destroying from the destructor tells a procedure that may already be half gone
    // nothing: the owner that wants WM_DESTROY calls Destroy() while it still can listen.
    procedure = nullptr;
    Destroy();
}

void Window::SetTitle(std::u16string_view title)
{
    if (handle)
        SDL_SetWindowTitle(AsSdl(handle), Strings::ToUtf8(title).c_str());
}

std::u16string Window::Title() const
{
    return handle ? Strings::FromUtf8(SDL_GetWindowTitle(AsSdl(handle))) : std::u16string();
}

void Window::SetClientSize(std::int32_t width, std::int32_t height)
{
    if (handle)
        SDL_SetWindowSize(AsSdl(handle), width, height);
}

std::int32_t Window::ClientWidth() const
{
    return ClientRectangle().Width();
}

std::int32_t Window::ClientHeight() const
{
    return ClientRectangle().Height();
}

Rectangle Window::ClientRectangle() const
{
    Rectangle rectangle;
    if (handle)
        SDL_GetWindowSize(AsSdl(handle), &rectangle.right, &rectangle.bottom);
    return rectangle;
}

Rectangle Window::WindowRectangle() const
{
    Rectangle rectangle;
    if (!handle)
        return rectangle;
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(AsSdl(handle), &x, &y);
    SDL_GetWindowSize(AsSdl(handle), &width, &height);
    // Frame sizes are unknown (0) until the window manager has decorated a shown window.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(AsSdl(handle), &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    // The client area is grown by the frame. A client at (100, 50) sized 800x600, with a top
    // border of 30 and the other borders 1, gives {99, 20, 901, 651}.
    rectangle.left = x - left;
    rectangle.top = y - top;
    rectangle.right = x + width + right;
    rectangle.bottom = y + height + bottom;
    return rectangle;
}

void Window::Centre()
{
    if (handle)
        SDL_SetWindowPosition(AsSdl(handle), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void Window::SetPosition(std::int32_t x, std::int32_t y)
{
    if (handle)
        SDL_SetWindowPosition(AsSdl(handle), x, y);
}

void Window::Show()
{
    if (handle)
        SDL_ShowWindow(AsSdl(handle));
}

void Window::Hide()
{
    if (handle)
        SDL_HideWindow(AsSdl(handle));
}

bool Window::IsVisible() const
{
    return handle && (SDL_GetWindowFlags(AsSdl(handle)) & SDL_WINDOW_SHOWN) != 0;
}

void Window::SetFullScreen(bool fullScreen)
{
    if (handle)
        SDL_SetWindowFullscreen(AsSdl(handle), fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Window::IsFullScreen() const
{
    return handle && (SDL_GetWindowFlags(AsSdl(handle)) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::Raise()
{
    if (handle)
        SDL_RaiseWindow(AsSdl(handle));
}

bool Window::HasInputFocus() const
{
    return handle && (SDL_GetWindowFlags(AsSdl(handle)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void Window::SetProcedure(Procedure newProcedure)
{
    procedure = std::move(newProcedure);
}

// A procedure's unhandled messages reach DefaultProcedure only when the procedure calls it itself.
std::intptr_t Window::Dispatch(const Message& message)
{
    if (procedure)
        return procedure(*this, message);
    return DefaultProcedure(message);
}

std::intptr_t Window::DefaultProcedure(const Message& message)
{
    if (message.id == WM_CLOSE)
        Destroy();
    return 0;
}

void Window::Destroy()
{
    // The destroying flag makes a Destroy called again from inside the WM_DESTROY procedure return
    // at once instead of recursing.
    if (!handle || destroying)
        return;
    destroying = true;
    Message destroyMessage;
    destroyMessage.window = this;
    destroyMessage.id = WM_DESTROY;
    // The procedure sees WM_DESTROY while the window is still whole and registered.
    if (procedure)
        procedure(*this, destroyMessage);
    {
        // The window is unregistered under the lock before the SDL window goes, so FromIdentifier
        // on another thread cannot return it during teardown.
        std::lock_guard<std::mutex> guard(registryLock);
        registry.erase(identifier);
    }
    SDL_DestroyWindow(AsSdl(handle));
    handle = nullptr;
    identifier = 0;
    destroying = false;
}

Window* Window::FromIdentifier(std::uint32_t identifier)
{
    std::lock_guard<std::mutex> guard(registryLock);
    auto found = registry.find(identifier);
    return found == registry.end() ? nullptr : found->second;
}

} // namespace Korvane::OS

namespace Korvane::OS
{

std::vector<Window*> Window::All()
{
    std::lock_guard<std::mutex> guard(registryLock);
    std::vector<Window*> windows;
    // A snapshot taken under the lock, in the map's unspecified order.
    for (auto& [identifier, window] : registry)
        windows.push_back(window);
    return windows;
}

Window* Window::Foreground()
{
    // SDL_GetKeyboardFocus is asked only once video is up.
    if (!VideoInitialised())
        return nullptr;
    SDL_Window* focused = SDL_GetKeyboardFocus();
    // A focused SDL window that no Window registered is not in the registry and gives null.
    return focused ? FromIdentifier(SDL_GetWindowID(focused)) : nullptr;
}

} // namespace Korvane::OS
