/*
 * Answers screen-size queries from the desktop mode of display 0, starting video on demand; a
 * failure or an unknown index gives 0.
 */
#include "platform/os/SystemMetrics.h"

#include "platform/os/Video.h"

#include <SDL.h>

namespace Korvane::OS
{

std::int32_t GetSystemMetrics(std::int32_t index)
{
    if (!TryInitialiseVideo())
        return 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 0;
    switch (index)
    {
    case SM_CXSCREEN: return mode.w;
    case SM_CYSCREEN: return mode.h;
    default: return 0;
    }
}

} // namespace Korvane::OS
