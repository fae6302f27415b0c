#pragma once
// Window tests run on the X server of the test run (Xvfb) when there is one, and on
// SDL's offscreen driver otherwise. Real key presses need the X server.

#include <cstdlib>
#include <string_view>

namespace Korvane::OS::Testing
{

inline void UseTestDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

inline bool HasXServer()
{
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return display && *display && !(driver && std::string_view(driver) != "x11");
}

} // namespace Korvane::OS::Testing
