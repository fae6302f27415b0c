#pragma once
// The process-wide start of the windowing system. Everything in the platform layer that
// needs a window, the message queue or the GL device calls InitialiseVideo() first; the
// first call starts SDL's video and event subsystems, later calls (from any thread) only
// report the outcome of that first start. A failed start is not cached: a later call
// tries again (a display may have appeared).
//
// With no driver asked for (SDL_VIDEODRIVER), a start that cannot open the display is a
// failure, although SDL itself would fall back to a driver that shows nothing
// ("offscreen"): a game running without a window helps nobody. Such a start is tried a
// few times within about a second, since a busy X server refuses a connection now and
// then. Tests and tools that want no screen ask for "offscreen".
//
// Before any window exists it also fixes the GL attributes every window is created with
// (RGBA 8-8-8-8, 24-bit depth, 8-bit stencil, double buffering, an OpenGL 3.3 core
// context), because on X11 the pixel format of a window is chosen when it is created.

#include <string>

namespace Korvane::OS
{

// Starts video once per process. Throws a Korvane::Debug::Exception when no display can
// be opened: "Cannot start the video system: the display \"<DISPLAY>\" cannot be opened"
// (with SDL's reason in brackets when it gave one), or SDL's reason for a driver asked for.
void InitialiseVideo();

// Like InitialiseVideo(), but reports failure by returning false instead of throwing.
bool TryInitialiseVideo();

// True once video has been started successfully.
bool VideoInitialised();

// The name of the video driver in use ("x11", "wayland", "offscreen", ...), empty when
// video has not been started.
std::string VideoDriverName();

} // namespace Korvane::OS
