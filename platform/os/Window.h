#pragma once
// The program's top-level window. It is created with an OpenGL pixel format (the GPU
// layer makes its context on it, through NativeHandle()) and starts hidden; Show() puts
// it on screen. Sizes are client sizes: the drawable area, without frame or title bar.
//
// Messages for the window arrive through the message queue (MessageQueue.h) and are
// dispatched to its procedure. A window without a procedure, and every message the
// procedure leaves to it, gets DefaultProcedure(): WM_CLOSE destroys the window, as on
// the platform the engine was written for, so a program that wants to outlive a close
// request handles WM_CLOSE itself.
//
// Create, change and destroy windows on the thread that pumps messages (the main thread).

#include "platform/os/Message.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::OS
{

struct Rectangle
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
};

class Window
{
public:
    // Returns the message's result; calls window.DefaultProcedure(message) for messages
    // it does not handle.
    using Procedure = std::function<std::intptr_t(Window& window, const Message& message)>;

    // Starts video if needed (InitialiseVideo) and creates the hidden window; throws a
    // Korvane::Debug::Exception when the window cannot be created.
    Window(std::u16string_view title, std::int32_t clientWidth, std::int32_t clientHeight);
    ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The SDL_Window* of this window (null once destroyed), for the GPU layer.
    void* NativeHandle() const { return handle; }
    // The identifier SDL stamps on this window's events (0 once destroyed).
    std::uint32_t Identifier() const { return identifier; }
    bool IsDestroyed() const { return handle == nullptr; }

    void SetTitle(std::u16string_view title);
    std::u16string Title() const;

    void SetClientSize(std::int32_t width, std::int32_t height);
    std::int32_t ClientWidth() const;
    std::int32_t ClientHeight() const;
    // Client area in client coordinates (left and top are 0).
    Rectangle ClientRectangle() const;
    // The whole window, frame included, in screen coordinates.
    Rectangle WindowRectangle() const;

    // Places the window in the middle of the screen it is on.
    void Centre();
    void SetPosition(std::int32_t x, std::int32_t y);
    void Show();
    void Hide();
    bool IsVisible() const;
    // Switches between a borderless screen-filling window and the framed window.
    void SetFullScreen(bool fullScreen);
    bool IsFullScreen() const;
    // Asks the window manager to give this window the input focus.
    void Raise();
    bool HasInputFocus() const;

    void SetProcedure(Procedure procedure);
    // Calls the procedure (or the default procedure) with a message for this window.
    std::intptr_t Dispatch(const Message& message);
    // The platform's own handling: WM_CLOSE destroys the window; everything else is 0.
    std::intptr_t DefaultProcedure(const Message& message);

    // Sends WM_DESTROY to the procedure and closes the window. Idempotent.
    void Destroy();

    // The live window with this SDL identifier, or null.
    static Window* FromIdentifier(std::uint32_t identifier);
    // Every live window.
    static std::vector<Window*> All();
    // The window that has the input focus (the foreground window), or null.
    static Window* Foreground();

private:
    void* handle = nullptr;
    std::uint32_t identifier = 0;
    Procedure procedure;
    bool destroying = false;
};

} // namespace Korvane::OS
