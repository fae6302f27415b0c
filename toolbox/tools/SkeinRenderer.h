#pragma once
// Draws the GUI over the 3D frame. The desktop draws itself in software into a picture of
// the screen's size on a task of its own (UpdateSkein: the environment's timed updates,
// the desktop's frame update, the desktop's drawing); once per frame Render copies what
// that task drew into a texture of the back buffer's size and draws the texture over the
// frame as one screen quad, blended by the picture's alpha.
//
// Only what changed reaches the GPU: the rows drawn since the last upload are copied
// (all of them after the texture was made), and a frame whose update drew nothing
// uploads nothing.
//
// Threads: Render runs in the environment's frame drawing (device in use, environment
// lock held); the update task runs on a worker. They never overlap on the picture: a new
// update starts only from Render after the previous one reported done, and the upload
// reads the picture only then. Holding the Control key keeps the last uploaded picture on
// screen while updates go on. When the back buffer's size changes, the texture is made
// again, the desktop takes the new size, and nothing is drawn until an update at that
// size has finished. WaitForUpdate (shutdown) runs task manager steps until the last
// update task has finished.

#include "platform/input/keys/Memory.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Korvane::Graphical
{
class TextureBuffer;
}

namespace Korvane::Input::Builder
{
class Port;
}

namespace Korvane::Tasks
{
class PriorityGroup;
}

namespace Skein::Surfaces
{
class Desktop;
}

namespace Toolbox::Graphical
{
class screenVertexBuffer;
}

namespace Toolbox::Core
{
class Environment;
}

namespace Toolbox::Tools
{

class SkeinRenderer
{
public:
    // Makes the screen texture (the back buffer's size, one level, 32-bit ARGB) and the
    // screen quad, both loaded through the resource system. Updates run in `group`; the
    // environment's timed updates run in each update when `environment` is given.
    SkeinRenderer(Korvane::Tasks::PriorityGroup* group, Core::Environment* environment);
    // Waits for the last update and releases the texture and the quad.
    ~SkeinRenderer();
    SkeinRenderer(const SkeinRenderer&) = delete;
    SkeinRenderer& operator=(const SkeinRenderer&) = delete;

    // The desktop drawn (not owned); it is sized to the screen texture.
    void SetDesktop(Skein::Surfaces::Desktop* shown);
    Skein::Surfaces::Desktop* GetDesktop() const { return desktop; }
    // Connects the Control-key watch to a keyboard's key node.
    void BindKeys(Korvane::Input::Builder::Port& keys);

    // One frame's GUI: called inside the frame's scene, with the device in use.
    void Render();
    // Runs task manager steps on the calling thread until no update task is running,
    // rethrowing a recorded task error.
    void WaitForUpdate();
    // WaitForUpdate, then the texture and the quad go back to the resource system.
    void ReleaseResources();

    // Settled: the last update has finished, drew nothing and left the desktop settled
    // (Desktop::IsSettled), so the frame on screen shows the GUI as it is. Frame thread.
    bool IsSettled();
    // A frame that presents nothing still lets the desktop update (its timed updates,
    // its routing): a new update starts when the last one has finished. Frame thread.
    void KeepUpdating();
    // The next update started takes at most this many milliseconds as its step (after a
    // stretch without frames); 0 for no limit.
    void LimitNextStep(std::uint32_t milliseconds) { nextStepLimit = milliseconds; }

    bool IsWaitingForResize() const { return waitingForResize; }
    bool IsUpdateRunning() const { return started && !done.load(); }
    // Figures for tests and benchmarks: uploads made and rows copied so far.
    std::uint64_t GetUploadCount() const { return uploads; }
    std::uint64_t GetUploadedRows() const { return uploadedRows; }
    std::uint64_t GetCompletedUpdates() const { return completedUpdates.load(); }

private:
    class UpdateSkein;
    void StartUpdate();
    void Upload();
    bool ControlHeld();

    Core::Environment* environment;
    Korvane::Tasks::PriorityGroup* group;
    Skein::Surfaces::Desktop* desktop = nullptr;
    Korvane::Graphical::TextureBuffer* texture = nullptr;
    Graphical::screenVertexBuffer* quad = nullptr;
    std::atomic<bool> done{false};
    // The last finished update drew something that no frame has shown yet.
    std::atomic<bool> drewUnshown{false};
    std::uint32_t nextStepLimit = 0;
    std::uint32_t stepLimit = 0;
    std::atomic<std::uint64_t> completedUpdates{0};
    bool started = false;
    bool waitingForResize = false;
    // The texture was (re)made: its first upload copies the whole picture.
    bool textureFresh = true;
    bool controlHeld = false;
    std::uint64_t uploads = 0;
    std::uint64_t uploadedRows = 0;
    Korvane::Input::Keys::Memory keys;
};

} // namespace Toolbox::Tools
