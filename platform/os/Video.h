#pragma once
// The process-wide start of the windowing system. Everything in the platform layer that
// needs a window, the message queue or the GL device calls InitialiseVideo() first; the
// first call starts SDL's video and event subsystems, later calls (from any thread) only
// report the outcome of that first start. A failed start is not cached: a later call
// tries again (a display may have appeared).
//
// Before any window exists it also fixes the GL attributes every window is created with
// (RGBA 8-8-8-8, 24-bit depth, 8-bit stencil, double buffering, an OpenGL 3.3 core
// context), because on X11 the pixel format of a window is chosen when it is created.

#include <string>

namespace Korvane::OS
{

// Starts video once per process. Throws a Korvane::Debug::Exception naming SDL's reason
// when no display can be opened.
void InitialiseVideo();

// Like InitialiseVideo(), but reports failure by returning false instead of throwing.
bool TryInitialiseVideo();

// True once video has been started successfully.
bool VideoInitialised();

// The name of the video driver in use ("x11", "wayland", "offscreen", ...), empty when
// video has not been started.
std::string VideoDriverName();

} // namespace Korvane::OS
