#pragma once
// The GUI side of a Subtitles entity: a menu without layout on the world's overlay
// surface whose window is the subtitle band; every GUI frame it takes the entity's
// requests from their mailbox and shows, hides and ends lines (SubtitleLines). It keeps
// its own handle on the mailbox, so it outlives its entity safely while it fades out.

#include "toolbox/entities/common/SubtitleLines.h"
#include "toolbox/entities/common/Subtitles.h"
#include "toolbox/ui/Menu.h"

#include <memory>

namespace Toolbox::Entities::Common
{

class Subtitles::SubtitlesMenu : public Toolbox::UI::Menu
{
public:
    SubtitlesMenu(Skein::Surfaces::Surface* parent, SubtitlesMailbox mailbox);
    ~SubtitlesMenu() override;

    // The band placed and named, then updated every GUI frame.
    void Loaded() override;
    // The requests, then the base (a closing menu closes).
    void TimedUpdate() override;
    // Lets go of the mailbox, then the base close.
    void Close() override;

    SubtitleLines* GetLines() const { return lines.get(); }

private:
    SubtitlesMailbox mailbox;
    std::unique_ptr<SubtitleLines> lines;
};

} // namespace Toolbox::Entities::Common
