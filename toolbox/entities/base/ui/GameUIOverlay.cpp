/*
 * Builds the world's loading overlay window, turns it into a full-desktop carrier for the other
 * menus that the mouse clicks through, and refreshes the loading bars from the shared values on
 * each timed update. Load reports completion through the callback whether building succeeds or
 * throws. Loaded then sets up the window and publishes the carrier, and Closed withdraws it.
 */
#include "toolbox/entities/base/ui/GameUIOverlay.h"

#include "core/debug/Exception.h"
#include "gui/surfaces/Layout.h"
#include "gui/surfaces/widgets/Window.h"
#include "toolbox/entities/base/ui/OverlayBars.h"
#include "toolbox/entities/base/ui/OverlayWidgets.h"
#include "toolbox/entities/base/world/LoadingOverlayValues.h"

namespace Toolbox::Entities::Base::UI
{

using Skein::Surfaces::LayoutEntry;
using Skein::Surfaces::LayoutSpecification;

GameUIOverlay::GameUIOverlay(Skein::Surfaces::Surface* parent, SharedKeyValues::Handle values,
                             std::function<void()> loaded)
    : Menu(parent), values(std::move(values)), loaded(std::move(loaded))
{
}

GameUIOverlay::~GameUIOverlay() = default;

void GameUIOverlay::Load()
{
    try
    {
        Menu::Load();
    }
    catch (Korvane::Debug::Exception*)
    {
        // The world waiting for the overlay must not wait for ever; the error itself
        // goes on to end the task.
        loadFinished = true;
        if (loaded)
            loaded();
        throw;
    }
    loadFinished = true;
    if (loaded)
        loaded();
}

void GameUIOverlay::Loaded()
{
    if (window)
    {
        window->SetName(CarrierName);
        window->SetClass(CarrierClass);
        window->SendToBack();
        LayoutSpecification fill;
        fill.left = fill.right = fill.top = fill.bottom = LayoutEntry::Pixel(0);
        fill.width = fill.height = LayoutEntry::Auto();
        window->SetLayout(fill);
        // Set on the window, its content and its frame so that clicks pass through every layer to
        // whatever lies behind.
        window->SetProperty(u"mouse-accept", u"fallthrough");
        window->GetContent()->SetProperty(u"mouse-accept", u"fallthrough");
        window->GetFrame()->SetProperty(u"mouse-accept", u"fallthrough");
        window->SetBringToFrontOnPress(false);
        // The bars are built before the carrier is published, so a thread that sees the carrier
        // finds them already in it.
        widgets = std::make_unique<OverlayWidgets>(window->GetContent());
        carrier = window->GetContent();
    }
    Schedule(0);
}

void GameUIOverlay::TimedUpdate()
{
    // Without widgets (no window) or without values (after Closed), nothing is read and the bars
    // stay as they are.
    if (widgets && values)
        widgets->Apply(OverlayBars::Read(values->GetFloat("L", LoadingOverlayValues::HiddenLoading),
                                         values->GetFloat("P", LoadingOverlayValues::HiddenPreloading)));
    Menu::TimedUpdate();
}

void GameUIOverlay::Closed()
{
    // The window and the bars in it are going.
    carrier = nullptr;
    // The carrier is cleared first so other threads stop handing it out before its bars are
    // destroyed.
    widgets.reset();
    values.Reset();
}

} // namespace Toolbox::Entities::Base::UI
