#pragma once
// The viewer's world: the engine's world with one scene, a dolly camera when the scene
// brings no viewpoint, and, when asked for, a picture of the window after a number of
// drawn frames, after which it asks the program to close.

#include "tools/nfview/ViewerOptions.h"
#include "toolbox/entities/base/World.h"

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
    void RenderScene(FrameInfo* frameInfo) override;
    void AfterRenderScene(FrameInfo* frameInfo) override;

private:
    void TakeShot();

    ViewerOptions options;
    bool cameraChecked = false;
    bool shotTaken = false;
    std::int32_t sceneFrames = 0;
};

} // namespace Corvel::Viewer
