#pragma once
// The running program's one application object: the frame cycle's priority group, the
// elements drawn each frame, the timed updates, the common menu manager and the world
// currently shown. The startup task creates it and makes it current; the frame tasks
// (toolbox/core/tasks) drive it:
//
//   Update -> Render -> Update -> ...   one frame after the other, as fast as presenting
//                                       allows (the device paces frames to the display)
//   HandleInput -> HandleInput -> ...   a mouse poll whenever the mouse has data or a
//                                       frame has been presented: between polls the task
//                                       waits for either (WaitForInputOrFrame)
//
// When the root's CloseRequested arrives the environment is closing: the input chain
// ends, render interfaces leave as they report ready, and the Update that finds none
// left posts Quit and queues Shutdown.
//
// Locks: the environment lock is held for the whole drawing of a frame and for changes
// of the render-interface list, so elements join or leave only between frames. The
// timed-list lock guards the timed list and every element's schedule; removing an
// element also takes the second timed-list lock. An element's update runs under its own
// lock with the timed-list lock released; the walk never holds both, so code holding an
// element's lock may schedule elements.
//
// The GUI: the desktop's own update (timed updates, input routing, GUI events, software
// drawing) runs as a task the GUI renderer starts from the frame's drawing whenever the
// previous one has finished; the frame then draws the desktop's picture over the 3D view.
//
// Still screens cost nothing: when every render interface is still (IRenderInterface::
// IsStill), the GUI has settled (SkeinRenderer::IsSettled) and nothing asked for a
// redraw, the Update task presents no frame but waits (WaitWhileStill) for a wake:
// input (the input manager's activity, the desktop's cursor), a deferred GUI call, a
// timed element scheduled, a change of the elements drawn, the close request. Timed
// elements that fall due and elements that still need updates (a world's streaming
// sounds) get still steps meanwhile: their updates and a desktop update, no drawing.
// Every SafetyRedraw milliseconds a frame is presented all the same. The first frame
// after a still stretch takes at most StepAfterStill milliseconds as its delta, so
// animations that start then do not jump.

#include "core/events/Listener.h"
#include "core/tasks/PriorityGroup.h"
#include "core/threading/CriticalSection.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Toolbox::Tools
{
class IRenderInterface;
class RenderColours;
class SkeinRenderer;
} // namespace Toolbox::Tools

namespace Skein::Surfaces
{
class Desktop;
}

namespace Toolbox::Entities::Base
{
class World;
}

namespace Toolbox::Core
{

class CommonMenuManager;
class TimedElement;

class Environment
{
public:
    static constexpr std::uint32_t FramePriority = 1000;
    // A safety net for the input chain's wait; frames and mouse data end it much sooner.
    static constexpr std::uint32_t InputWaitLimit = 100;
    // Still screens: a frame at least this often, the delta of the first frame after a
    // still stretch at most this, and still steps at least this far apart.
    static constexpr std::uint32_t SafetyRedraw = 1000;
    static constexpr std::uint32_t StepAfterStill = 16;
    static constexpr std::uint32_t ShortestStillStep = 10;

    Environment();
    virtual ~Environment();

    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // The environment made current last (null before the first).
    static Environment* Current();

    // Becomes the current environment, then Init().
    virtual void MakeCurrent();
    virtual void Init() {}
    // Release().
    virtual void Close();
    // Lets go of what the frames used: waits for the GUI renderer's last desktop update
    // (running task manager steps meanwhile) and releases its texture and quad.
    virtual void Release();

    void AddRenderInterface(Tools::IRenderInterface* element);
    // During a frame's walk of the list (from an element's Render) the element leaves the
    // list when the walk is over, so the walk neither skips nor revisits an element.
    void RemoveRenderInterface(Tools::IRenderInterface* element);
    // Runs `work` after the current frame's walk of the render interfaces, still under
    // the environment lock (at once when no walk is running): an element may ask for its
    // own deletion this way.
    void RunAfterFrame(std::function<void()> work);
    std::size_t RenderInterfaceCount();
    // A step run in every frame once the GUI has been drawn over it (device in use,
    // environment lock held), until it answers true; a new step replaces the old one.
    // The frame as the player sees it can be read back from the back buffer there.
    void SetAfterGuiStep(std::function<bool()> step);

    // Period −1 takes the element off the list; otherwise it is listed (once) with the
    // period, due at the later of (its due time + period) and now. A retired element is
    // not listed again.
    void ScheduleTimed(TimedElement* element, std::int32_t period);
    // Updates every active element that is due, in list order; then deletes the
    // elements retired so far.
    void RunTimedUpdates();
    bool IsTimed(TimedElement* element);
    // Takes the element off the timed list and deletes it once nothing uses it: at the
    // end of the next walk (or of the walk running now), after its lock has been left, or
    // with the environment. This is how an element deletes itself, from its own update
    // or anywhere else: the walk still holds the element's lock when an update returns,
    // so an element never deletes itself directly.
    void RetireTimed(TimedElement* element);
    std::size_t RetiredCount();

    // The frame tasks' work.
    // Update: the frame delta since the previous Update, in whole milliseconds (at most
    // StepAfterStill for the first frame after a still stretch).
    void AdvanceFrameTime();
    // Update: while the screen is still, waits until something changes or a still step
    // is due (see above). True for a still step, false for a frame to present.
    bool WaitWhileStill();
    // Wakes WaitWhileStill for a frame: something changed (any thread).
    void Wake();
    // Lets WaitWhileStill look again without asking for a frame: a timer was scheduled,
    // a desktop update ended (any thread).
    void Recheck();
    // Render: one frame drawn and presented, under the environment lock. The render
    // interfaces' updates run first, before the device is taken; then their drawing.
    // A still step instead updates the elements that need it and the desktop, and
    // draws nothing.
    void DrawFrame(bool still = false);
    // Still steps taken so far (for tests and benchmarks).
    std::uint64_t GetStillSteps();
    // HandleInput: blocks until the mouse has data, the next frame has been presented or
    // the program is closing (at most `InputWaitLimit` milliseconds).
    void WaitForInputOrFrame();
    // Frames presented since the environment was made, and when the first one was
    // (milliseconds since the program started; 0 before it).
    std::uint64_t GetFramesPresented();
    std::uint32_t GetFirstFrameTime();

    Korvane::Tasks::PriorityGroup& GetFrameGroup() { return frameGroup; }
    Korvane::Threads::CriticalSection& GetLock() { return lock; }

    void SetRenderColours(std::unique_ptr<Tools::RenderColours> colours);
    Tools::RenderColours* GetRenderColours() const { return renderColours.get(); }
    // The GUI: the desktop and the renderer that draws it over every frame (owned).
    void SetDesktop(std::unique_ptr<Skein::Surfaces::Desktop> shown);
    Skein::Surfaces::Desktop* GetDesktop() const { return desktop.get(); }
    void SetGuiRenderer(std::unique_ptr<Tools::SkeinRenderer> renderer);
    Tools::SkeinRenderer* GetGuiRenderer() const { return guiRenderer.get(); }
    void SetCommonMenuManager(std::unique_ptr<CommonMenuManager> manager);
    CommonMenuManager* GetCommonMenuManager() const { return commonMenuManager.get(); }
    // The world shown, null at the start screen.
    Entities::Base::World* GetWorld() const { return world; }
    void SetWorld(Entities::Base::World* shown) { world = shown; }

    std::uint32_t GetLastFrameTime() const { return lastFrameTime; }
    std::uint32_t GetFrameDelta() const { return frameDelta; }
    bool IsClosing() const { return closing.load(); }
    bool GetHideCursor() const { return hideCursor; }
    void SetHideCursor(bool hide) { hideCursor = hide; }

private:
    enum class Stillness
    {
        Moving,
        Settling, // still but for a desktop update under way
        Still,
    };
    // Whether a frame now would show what the last one showed; `period` gets the
    // shortest still-update period of the elements (-1 for none).
    Stillness GetStillness(int& period);
    // The due time of the earliest active timed element; false when none is scheduled.
    bool NextTimedDue(std::uint32_t& due);
    void RedrawNeeded();
    // Deletes the retired elements, without holding the timed-list lock.
    void DeleteRetired();
    void OnCloseRequested(Korvane::Events::Event* event, Korvane::Collections::KeyValues* payload);

    std::vector<Tools::IRenderInterface*> renderInterfaces;
    // Set while DrawFrame walks the render interfaces; what is removed or asked for
    // meanwhile waits for the walk's end.
    bool walkingRenderInterfaces = false;
    std::vector<Tools::IRenderInterface*> removedDuringWalk;
    std::vector<std::function<void()>> afterWalk;
    std::function<bool()> afterGuiStep;
    Korvane::Tasks::PriorityGroup frameGroup{nullptr, 0, FramePriority};
    std::unique_ptr<Tools::RenderColours> renderColours;
    Korvane::Threads::CriticalSection lock;
    std::unique_ptr<CommonMenuManager> commonMenuManager;
    Entities::Base::World* world = nullptr;
    // The renderer goes before the desktop it draws.
    std::unique_ptr<Skein::Surfaces::Desktop> desktop;
    std::unique_ptr<Tools::SkeinRenderer> guiRenderer;
    Korvane::Threads::CriticalSection timedLock;
    Korvane::Threads::CriticalSection timedRemovalLock;
    std::vector<TimedElement*> timedElements;
    // Owned: waiting for deletion (RetireTimed).
    std::vector<TimedElement*> retiredElements;
    TimedElement* updatingElement = nullptr;
    std::uint32_t lastFrameTime = 0;
    std::uint32_t frameDelta = 0;
    std::atomic<bool> closing{false};
    bool hideCursor = false;

    // Presented frames, for the input chain's wait.
    std::mutex frameLock;
    std::condition_variable framePresented;
    std::uint64_t framesPresented = 0;
    std::uint32_t firstFrameTime = 0;

    // Still screens (the wake count and its condition under frameLock).
    std::condition_variable wakeCondition;
    std::uint64_t wakes = 0;
    std::uint64_t rechecks = 0;
    bool limitNextGuiStep = false;
    std::atomic<bool> redrawNeeded{true};
    std::atomic<std::uint32_t> lastPresentTime{0};
    std::uint32_t lastStillStep = 0;
    bool stillStretch = false;
    bool limitNextDelta = false;
    std::atomic<std::uint64_t> stillSteps{0};

    Korvane::Events::SmartTypeListener<Environment> closeListener{this, &Environment::OnCloseRequested};
};

} // namespace Toolbox::Core
