#pragma once
// The subtitles menu's work on its root surface, apart from the menu's life: the band at
// the bottom of the screen and its one line at a time.
//
// A line shown fades in over a quarter second and replaces the current one, which fades
// out over its quarter second and is destroyed; the end of the current line fades it out over a second and a half; the end
// of a line that was already replaced changes nothing. While hidden, the current line and
// every new one stay hidden until shown again (with their fades).
//
// Lines are labels of class "SubtitleLine"; the root takes the class the entity's XML
// names. Runs on the desktop's update thread only.

#include "toolbox/entities/common/ScreenMailbox.h"

#include <cstdint>
#include <optional>

namespace Skein::Surfaces
{
class Label;
class Surface;
} // namespace Skein::Surfaces

namespace Toolbox::Entities::Common
{

class SubtitleLines
{
public:
    static constexpr std::int32_t BandWidth = 800;
    static constexpr std::int32_t BandMargin = 16;
    static constexpr std::int32_t BandBottom = 10;
    static constexpr std::int32_t LineHeight = 100;
    static constexpr std::u16string_view LineClass = u"SubtitleLine";
    static constexpr std::u16string_view LineFade = u"0.25";
    static constexpr std::u16string_view EndedFade = u"1.5";

    explicit SubtitleLines(Skein::Surfaces::Surface* root);

    // The root goes behind its siblings as a band 800 pixels wide (see FitBand), centred,
    // from the top to 10 pixels above the bottom, shown and out of mouse handling; the
    // "Init" settings name and class it and load their style sheet into the desktop.
    void Open(const std::optional<ScreenMailbox::InitValues>& init);
    // Fits the band to its parent's width first (see FitBand); then hides or shows, adds
    // and ends lines as `requests` ask (nothing when not updated).
    void Apply(const SubtitlesMailbox::Requests& requests);
    // A parent narrower than the band and a margin of 16 pixels on either side would cut
    // the lines: there the band keeps those margins instead of its 800 pixels.
    void FitBand();

    Skein::Surfaces::Label* GetCurrentLabel() const { return currentLabel; }
    std::int32_t GetCurrentId() const { return currentId; }
    bool IsHidden() const { return hidden; }

private:
    void Show(const SubtitlesMailbox::Line& line);

    Skein::Surfaces::Surface* root;
    // Owned by the tree; forgotten as soon as it is closed.
    Skein::Surfaces::Label* currentLabel = nullptr;
    std::int32_t currentId = -1;
    bool hidden = false;
};

} // namespace Toolbox::Entities::Common
