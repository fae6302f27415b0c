#pragma once
// The world's pause menu: the element "PauseMenu" of "./data/ui/Main Menu.xml", built on
// the world's overlay surface when the world starts and kept for its whole life. It
// opens transparent and out of mouse handling; while the world is paused it fades in and
// takes the mouse, and fades out again when play resumes. A press of its "ButtonResume"
// asks the world to resume: the world takes that request (read and cleared) once per
// frame. The window's "OnClose" closes the menu.
//
// The game derives its own pause menu from this class (more buttons, more requests).
//
// Threads: SetShown, TakeResumeRequest and IsLoadFinished may be called from any thread
// (the world's frame); what they change reaches the surfaces in the menu's timed update,
// on the GUI's update thread.

#include "toolbox/ui/Menu.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace Toolbox::Entities::Base::UI
{

class WorldPauseMenu : public Toolbox::UI::Menu
{
public:
    static constexpr std::u16string_view LayoutPath = u"./data/ui/Main Menu.xml";
    static constexpr std::u16string_view NodeName = u"PauseMenu";
    static constexpr std::u16string_view ResumeButton = u"ButtonResume";
    // Milliseconds the menu takes to fade in or out.
    static constexpr std::int32_t FadeTime = 250;

    // `loaded` runs on the GUI's thread once Load has finished (built or failed).
    WorldPauseMenu(Skein::Surfaces::Surface* parent, std::function<void()> loaded = {},
                   std::u16string_view layoutPath = LayoutPath, std::u16string_view nodeName = NodeName);

    void Load() override;
    // Transparent, out of mouse handling, listening to "ButtonResume"; updated every
    // GUI frame from here on.
    void Loaded() override;
    void HandleEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                     Korvane::Collections::KeyValues* values) override;
    // Applies the wanted visibility, then the base (a closing menu closes).
    void TimedUpdate() override;

    // Read and clear.
    virtual bool TakeResumeRequest(); // 9
    // Fades the menu in (and lets it take the mouse) or out.
    virtual void SetShown(bool shown); // 10

    // Load has run: the window is built, or loading failed (the failure is the task's).
    bool IsLoadFinished() const { return loadFinished.load(); }
    bool IsShownWanted() const { return shownWanted.load(); }

protected:
    std::atomic<bool> resumeRequested{false};

private:
    std::function<void()> loaded;
    std::atomic<bool> loadFinished{false};
    std::atomic<bool> shownWanted{false};
    bool shownApplied = false;
};

} // namespace Toolbox::Entities::Base::UI
