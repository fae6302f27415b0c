#pragma once
// The viewer's world: the engine's world with one scene, a dolly camera when the scene
// brings no viewpoint, and, when asked for, a picture of the window after a number of
// drawn frames, after which it asks the program to close. The command line's viewpoint
// and animations are applied in the scene's first frame; with animations, the frames
// before the picture are counted from the first frame drawn with them all loaded.

#include "toolbox/entities/base/world/World.h"
#include "tools/nfview/ScenePlayback.h"
#include "tools/nfview/ViewerOptions.h"

namespace Corvel::Viewer
{

class ViewerWorld : public Toolbox::Entities::Base::World
{
public:
    explicit ViewerWorld(ViewerOptions options);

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

    ViewerOptions options;
    ScenePlayback playback{options};
    // Whether the frame being drawn counts towards the picture's frames.
    bool frameCounts = false;
    bool cameraChecked = false;
    bool shotTaken = false;
    std::int32_t sceneFrames = 0;
};

} // namespace Corvel::Viewer
