#include "tools/nfview/ViewerWorld.h"

#include "core/Root.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/gpu/Device.h"
#include "toolbox/entities/base/Scene.h"
#include "toolbox/entities/common/DollyCam.h"
#include "tools/nfview/Screenshot.h"

namespace Corvel::Viewer
{

ViewerWorld::ViewerWorld(ViewerOptions options) : options(std::move(options)) {}

void ViewerWorld::Show()
{
    Toolbox::Entities::Base::Scene* scene = LoadScene(options.scene, false, false);
    SwitchToScene(scene);
    // LoadScene's reference: the switch holds its own.
    ReleaseScene(scene);
}

void ViewerWorld::RenderScene(FrameInfo* frameInfo)
{
    if (!cameraChecked && activeScene)
    {
        cameraChecked = true;
        // A scene without a camera of its own is looked at with a free one from the
        // origin, facing +Z.
        if (!activeScene->GetDefaultViewpoint())
            activeScene->AddEntity(new Toolbox::Entities::Common::DollyCam());
    }
    World::RenderScene(frameInfo);
}

void ViewerWorld::AfterRenderScene(FrameInfo*)
{
    ++sceneFrames;
    if (options.shot && !shotTaken && sceneFrames >= options.frames)
    {
        shotTaken = true;
        TakeShot();
        Korvane::Core::Root::Get()->CloseRequested().Post();
    }
}

void ViewerWorld::TakeShot()
{
    Korvane::Graphical::GraphicalManager* graphics = Korvane::Core::Root::Get()->GetGraphics();
    Korvane::GPU::Image picture;
    if (!graphics || !graphics->GetDevice() ||
        graphics->GetDevice()->ReadBackBuffer(picture) != Korvane::GPU::Result::Ok)
        throw new Korvane::Debug::Exception(u"The window's picture could not be read back.");
    if (!Screenshot::WritePng(picture, *options.shot))
        throw new Korvane::Debug::Exception(u"The picture could not be written to \u00AB" +
                                            Korvane::Strings::FromUtf8(*options.shot) + u"\u00BB.");
}

} // namespace Corvel::Viewer
