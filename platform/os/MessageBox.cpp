/*
 * Reports an error either to the innermost live MessageBoxRecorder or, when there is none, to
 * standard error and then SDL's simple message box. Recorders form a stack through `previous`:
 * construction pushes and destruction pops, both under recorderLock, which ShowMessageBox also
 * holds while it picks and uses the recorder. Each recorder guards its own list with its own lock.
 */
#include "platform/os/MessageBox.h"

#include "core/strings/String.h"
#include "platform/os/Video.h"
#include "platform/os/Window.h"

#include <SDL.h>

#include <cstdio>

namespace Korvane::OS
{

namespace
{
std::mutex recorderLock;
MessageBoxRecorder* currentRecorder = nullptr;

std::uint32_t SdlFlags(std::uint32_t flags)
{
    // Only the icon bits count, and they are compared as a whole: MB_ICONWARNING (0x30) contains
    // the bit of MB_ICONERROR (0x10). Any other value, MB_OK included, gives SDL no icon flag.
    switch (flags & 0xF0)
    {
    case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    case MB_ICONINFORMATION: return SDL_MESSAGEBOX_INFORMATION;
    default: return 0;
    }
}
} // namespace

std::int32_t ShowMessageBox(Window* owner, std::u16string_view text, std::u16string_view caption,
                            std::uint32_t flags)
{
    {
        std::lock_guard<std::mutex> guard(recorderLock);
        if (currentRecorder)
        {
            // The recorder is called with recorderLock still held, so its destructor cannot unlink
            // it during the call.
            currentRecorder->Record({std::u16string(caption), std::u16string(text), flags});
            return IDOK;
        }
    }
    std::string utf8Caption = Strings::ToUtf8(caption);
    std::string utf8Text = Strings::ToUtf8(text);
    std::fprintf(stderr, "%s%s%s\n", utf8Caption.c_str(), utf8Caption.empty() ? "" : "\n", utf8Text.c_str());
    std::fflush(stderr);
    // SDL's box opens its own connection to the display when video is not started; with
    // no display it fails, and standard error has the text already.
    SDL_Window* parent = owner ? static_cast<SDL_Window*>(owner->NativeHandle()) : nullptr;
    SDL_ShowSimpleMessageBox(SdlFlags(flags), utf8Caption.c_str(), utf8Text.c_str(), parent);
    return IDOK;
}

MessageBoxRecorder::MessageBoxRecorder()
{
    std::lock_guard<std::mutex> guard(recorderLock);
    previous = currentRecorder;
    currentRecorder = this;
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    std::lock_guard<std::mutex> guard(recorderLock);
    currentRecorder = previous;
}

std::vector<MessageBoxRecorder::Box> MessageBoxRecorder::Boxes() const
{
    std::lock_guard<std::mutex> guard(lock);
    return boxes;
}

void MessageBoxRecorder::Record(Box box)
{
    std::lock_guard<std::mutex> guard(lock);
    boxes.push_back(std::move(box));
}

} // namespace Korvane::OS
