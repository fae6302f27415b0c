#pragma once
// The viewer's world: the engine's world with one scene, a dolly camera when the scene
// brings no viewpoint, and, when asked for, a picture of the window after a number of
// drawn frames, after which it asks the program to close. The command line's viewpoint
// and animations are applied in the scene's first frame; with animations, the frames
// before the picture are counted from the first frame drawn with them all loaded. A
// picture with the GUI (--gui) is read back after the GUI has been drawn over the frame:
// from the last counted frame on the scene holds still (frames of no time), and the
// picture is taken once a few GUI updates in a row have changed nothing on screen.

#include "toolbox/entities/base/world/World.h"
#include "tools/nfview/ScenePlayback.h"
#include "tools/nfview/ViewerOptions.h"

namespace Corvel::Viewer
{

class ViewerWorld : public Toolbox::Entities::Base::World
{
public:
    explicit ViewerWorld(ViewerOptions options);
    ~ViewerWorld() override;

    // Loads the scene and makes it the one shown once it has loaded.
    void Show();

    std::int32_t GetSceneFrames() const { return sceneFrames; }

protected:
    void UpdateScene(FrameInfo* frameInfo) override;
    void AfterRenderScene(FrameInfo* frameInfo) override;
    // With --step, a fixed frame time until the world exits.
    void ComputeFrameTime(FrameInfo* frameInfo) override;
    // Lets go of the animations still loading before the world waits for its resources.
    void UpdateExit(FrameInfo* frameInfo) override;

private:
    void TakeShot();
    // Run after the GUI in every frame while the picture waits for it; true once taken.
    bool TakeShotWhenGuiSettled();

    // GUI updates in a row that must leave the picture unchanged, and the most waited
    // for before the picture is taken all the same (a GUI that never stops moving).
    static constexpr int QuietGuiUpdates = 4;
    static constexpr int MostGuiUpdates = 600;

    ViewerOptions options;
    ScenePlayback playback{options};
    // Whether the frame being drawn counts towards the picture's frames.
    bool frameCounts = false;
    bool cameraChecked = false;
    bool shotTaken = false;
    std::int32_t sceneFrames = 0;
    // Set once the scene holds still for a picture with the GUI.
    bool holding = false;
    std::uint64_t guiUpdatesSeen = 0;
    std::uint64_t guiRowsSeen = 0;
    int quietUpdates = 0;
    int guiUpdatesWaited = 0;
};

} // namespace Corvel::Viewer
