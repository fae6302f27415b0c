#include "tools/nfview/ViewerWorld.h"

#include "core/Root.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/GraphicalManager.h"
#include "toolbox/core/Environment.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/common/DollyCam.h"
#include "toolbox/tools/SkeinRenderer.h"
#include "tools/nfview/Screenshot.h"

namespace Corvel::Viewer
{

ViewerWorld::ViewerWorld(ViewerOptions options) : options(std::move(options)) {}

ViewerWorld::~ViewerWorld()
{
    // The step waiting for the GUI refers to this world.
    if (holding)
        if (Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current())
            environment->SetAfterGuiStep(nullptr);
}

void ViewerWorld::Show()
{
    Toolbox::Entities::Base::Scene* scene = LoadScene(options.scene, false, false);
    SwitchToScene(scene);
    // LoadScene's reference: the switch holds its own.
    ReleaseScene(scene);
}

void ViewerWorld::UpdateScene(FrameInfo* frameInfo)
{
    if (!cameraChecked && activeScene)
    {
        cameraChecked = true;
        // A scene without a camera of its own is looked at with a free one from the
        // origin, facing +Z.
        if (!activeScene->GetDefaultViewpoint())
            activeScene->AddEntity(new Toolbox::Entities::Common::DollyCam());
    }
    if (!playback.IsApplied() && activeScene)
        playback.Apply(*activeScene, *GetResourceMan());
    // Decided before the scene's update: a frame counts when its poses were mixed with
    // every asked-for animation loaded.
    frameCounts = playback.IsReady();
    World::UpdateScene(frameInfo);
}

void ViewerWorld::ComputeFrameTime(FrameInfo* frameInfo)
{
    World::ComputeFrameTime(frameInfo);
    // The fixed step times the scene, not the way out: the world's fade to black before
    // it ends runs on the frame time too, so a step of 0 (or a tiny one) would keep the
    // viewer open for ever after its picture. Once exiting, frames take their real time.
    if (options.step && !IsExiting())
        frameInfo->frameTime = *options.step;
    // Waiting for the GUI, the scene stands still: no fade, subtitle or trigger runs on.
    if (holding && !IsExiting())
        frameInfo->frameTime = 0;
}

void ViewerWorld::UpdateExit(FrameInfo* frameInfo)
{
    if (IsExiting())
        playback.Release();
    World::UpdateExit(frameInfo);
}

void ViewerWorld::AfterRenderScene(FrameInfo*)
{
    if (!frameCounts)
        return;
    ++sceneFrames;
    if (options.shot && !shotTaken && !holding && sceneFrames >= options.frames)
    {
        Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
        if (options.gui && environment && environment->GetGuiRenderer())
        {
            holding = true;
            environment->SetAfterGuiStep([this] { return TakeShotWhenGuiSettled(); });
            return;
        }
        shotTaken = true;
        TakeShot();
        Korvane::Core::Root::Get()->CloseRequested().Post();
    }
}

bool ViewerWorld::TakeShotWhenGuiSettled()
{
    Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
    Toolbox::Tools::SkeinRenderer* renderer = environment ? environment->GetGuiRenderer() : nullptr;
    if (shotTaken || IsExiting())
        return true;
    if (renderer)
    {
        // Each finished update that uploaded no rows left the GUI's picture as it was.
        std::uint64_t updates = renderer->GetCompletedUpdates();
        std::uint64_t rows = renderer->GetUploadedRows();
        if (updates != guiUpdatesSeen)
        {
            quietUpdates = rows == guiRowsSeen && guiUpdatesWaited > 0 ? quietUpdates + 1 : 0;
            guiUpdatesSeen = updates;
            guiRowsSeen = rows;
            ++guiUpdatesWaited;
        }
        if (quietUpdates < QuietGuiUpdates && guiUpdatesWaited < MostGuiUpdates)
            return false;
    }
    shotTaken = true;
    TakeShot();
    Korvane::Core::Root::Get()->CloseRequested().Post();
    return true;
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
