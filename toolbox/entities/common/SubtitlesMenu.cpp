/*
 * Drives the subtitle band from the entity's mailbox. Loaded builds the lines on the window from
 * the mailbox's initial state and schedules updates, each TimedUpdate applies the queued requests,
 * and Close lets go of the mailbox before the base close.
 */
#include "toolbox/entities/common/SubtitlesMenu.h"

#include "gui/surfaces/widgets/Window.h"

namespace Toolbox::Entities::Common
{

Subtitles::SubtitlesMenu::SubtitlesMenu(Skein::Surfaces::Surface* parent, SubtitlesMailbox mailbox)
    : Menu(parent), mailbox(std::move(mailbox))
{
}

Subtitles::SubtitlesMenu::~SubtitlesMenu() = default;

void Subtitles::SubtitlesMenu::Loaded()
{
    if (window)
    {
        lines = std::make_unique<SubtitleLines>(window);
        lines->Open(mailbox.TakeInit());
    }
    Schedule(0);
}

void Subtitles::SubtitlesMenu::TimedUpdate()
{
    if (lines && window)
        lines->Apply(mailbox.TakeRequests());
    Menu::TimedUpdate();
}

void Subtitles::SubtitlesMenu::Close()
{
    mailbox.Release();
    // The lines are freed here only when no window is left; with a window they are kept through
    // the base close.
    if (!window)
        lines.reset();
    Menu::Close();
}

} // namespace Toolbox::Entities::Common
