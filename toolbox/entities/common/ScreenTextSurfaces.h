#pragma once
// The screen-text menu's work on its root window, apart from the menu's life: opening
// (the root behind the overlay's other menus, the "Init" settings), the requests taken
// from the mailbox (surfaces built and faded in, named surfaces faded out, the root
// following the posted area), and the destruction of surfaces that have faded out.
//
// Surfaces being faded out stay in the tree until they have landed; a surface is listed
// once, and when a faded surface goes, the listed surfaces inside it go from the list
// with it, so nothing listed is ever used after it was freed.
//
// Runs on the desktop's update thread only.

#include "toolbox/entities/common/ScreenMailbox.h"

#include <optional>
#include <vector>

namespace Skein::Surfaces
{
class Surface;
class Window;
} // namespace Skein::Surfaces

namespace Toolbox::Entities::Common
{

class ScreenTextSurfaces
{
public:
    static constexpr std::int32_t OpeningSize = 200;

    explicit ScreenTextSurfaces(Skein::Surfaces::Window* root);

    // The root goes behind its siblings at (0, 0), OpeningSize square, shown and out of
    // mouse handling; the "Init" settings name and class it and load their style sheet
    // into the desktop.
    void Open(const std::optional<ScreenMailbox::InitValues>& init);
    // Builds, fades and places what `requests` ask for (nothing when not updated). An
    // addition without a surface description is skipped; a description the layout
    // loader refuses raises its error.
    void Apply(const ScreenTextMailbox::Requests& requests);
    // Destroys every listed surface that has faded out.
    void DestroyFadedSurfaces();

    Skein::Surfaces::Window* GetRoot() const { return root; }
    const std::vector<Skein::Surfaces::Surface*>& GetFading() const { return fading; }

private:
    void Add(const Korvane::Collections::KeyValues& request);
    void Remove(const Korvane::Collections::KeyValues& request);
    void Place(const ScreenTextMailbox::Area& area);

    Skein::Surfaces::Window* root;
    // In the tree until destroyed here.
    std::vector<Skein::Surfaces::Surface*> fading;
};

} // namespace Toolbox::Entities::Common
