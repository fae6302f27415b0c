/*
 * Keeps a lock-guarded cursor display count and, once video is up, shows the cursor while the
 * count is zero or more.
 */
#include "platform/os/Cursor.h"

#include "platform/os/Video.h"

#include <SDL.h>

#include <mutex>

namespace Korvane::OS
{

namespace
{
std::mutex countLock;
std::int32_t displayCount = 0;
} // namespace

std::int32_t ShowCursor(bool show)
{
    std::lock_guard<std::mutex> guard(countLock);
    displayCount += show ? 1 : -1;
    // Before video starts only the count moves; the screen follows at the first call made after
    // video is up.
    if (VideoInitialised())
        SDL_ShowCursor(displayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return displayCount;
}

std::int32_t CursorDisplayCount()
{
    std::lock_guard<std::mutex> guard(countLock);
    return displayCount;
}

} // namespace Korvane::OS
