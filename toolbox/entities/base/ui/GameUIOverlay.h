#pragma once
// The world's loading overlay: a window without frame named "GameUIOverlay" that fills
// the GUI desktop behind every other menu and lets the mouse fall through, holding the
// loading and preload bars (OverlayWidgets). Every GUI frame it reads the world's values
// "L" and "P" from their shared block (under the block's lock) and shows the bars they
// ask for.
//
// Its window is the world's overlay surface: the screen-text and subtitles menus and the
// pause menu are built inside it, so they come and go with the world.
//
// Threads: the world writes the values on its frame; the overlay reads them and touches
// its surfaces in its timed update, on the GUI's update thread. GetCarrier and
// IsLoadFinished may be called from any thread.

#include "toolbox/entities/base/world/SharedKeyValues.h"
#include "toolbox/ui/Menu.h"

#include <atomic>
#include <functional>
#include <memory>

namespace Toolbox::Entities::Base::UI
{

class OverlayWidgets;

class GameUIOverlay : public Toolbox::UI::Menu
{
public:
    static constexpr std::u16string_view CarrierName = u"GameUIOverlay";

    // `values`: another handle on the world's block. `loaded` runs on the GUI's thread
    // once Load has finished (built or failed).
    GameUIOverlay(Skein::Surfaces::Surface* parent, SharedKeyValues::Handle values,
                  std::function<void()> loaded = {});
    ~GameUIOverlay() override;

    void Load() override;
    // The carrier and the bars; updated every GUI frame from here on.
    void Loaded() override;
    // The bars from "L" and "P", then the base (a closing menu closes).
    void TimedUpdate() override;
    void Closed() override;

    // The surface the world's other menus are built in; null until loaded and after the
    // window closed.
    Skein::Surfaces::Surface* GetCarrier() const { return carrier.load(); }
    bool IsLoadFinished() const { return loadFinished.load(); }
    OverlayWidgets* GetWidgets() const { return widgets.get(); }

private:
    SharedKeyValues::Handle values;
    std::function<void()> loaded;
    std::unique_ptr<OverlayWidgets> widgets;
    std::atomic<Skein::Surfaces::Surface*> carrier{nullptr};
    std::atomic<bool> loadFinished{false};
};

} // namespace Toolbox::Entities::Base::UI
