/*
 * Runs the game world: the resource manager, input nodes, overlay and pause menus, and the scenes
 * it holds by path. Each frame has two halves. UpdateFrame reads input, frame time, pause and
 * fade, applies any exit and scene switch, updates the active scene and records in `picture` what
 * to draw. DrawFrame then renders that picture once. Scenes are acquired and released under the
 * world lock, and their loads and unloads run as tasks counted in pendingSceneTasks. An exit fades
 * to black and releases the scenes. Once resources and tasks are gone, the next frame
 * deinitialises the world and may delete it.
 */
#include "toolbox/entities/base/world/World.h"

#include "io/VirtualFileMan.h"

#include "core/Root.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "core/tasks/TaskManager.h"
#include "gui/surfaces/Desktop.h"
#include "io/profiles/GraphicalExtension.h"
#include "io/profiles/Profile.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/States.h"
#include "platform/graphics/VertexLayouts.h"
#include "platform/input/InputManager.h"
#include "platform/input/builder/Port.h"
#include "platform/input/cursor/SingleAdditiveMemory.h"
#include "platform/input/cursor/SingleMemory.h"
#include "platform/input/keys/Memory.h"
#include "platform/os/SystemMetrics.h"
#include "platform/os/Window.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"
#include "toolbox/entities/base/ui/GameUIOverlay.h"
#include "toolbox/entities/base/ui/WorldPauseMenu.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/resources/IResource.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/world/IDebugElement.h"
#include "toolbox/entities/base/world/LoadSceneTask.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/UnloadSceneTask.h"
#include "toolbox/entities/interfaces/ControlInput.h"
#include "toolbox/entities/interfaces/IViewpoint.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/graphical/StreamingVertexBuffer.h"

#include <algorithm>
#include <cmath>

namespace Toolbox::Entities::Base
{

using Korvane::Debug::Exception;
using Korvane::Graphical::ClientState;
using Korvane::Threads::Guard;
namespace GPU = Korvane::GPU;

namespace
{

Korvane::Graphical::GraphicalManager* Graphics()
{
    return Korvane::Core::Root::Get()->GetGraphics();
}

// Multiplies each of the four bytes separately and clamps it to 0 to 255. For example, 0x80FF4020
// scaled by 0.5 gives 0x407F2010, with 255 × 0.5 = 127.5 truncated to 0x7F. Factors above 1
// saturate at 0xFF.
std::uint32_t ScaleColour(std::uint32_t colour, float factor)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        float channel = float((colour >> shift) & 0xFF) * factor;
        result |= std::uint32_t(std::clamp(channel, 0.0f, 255.0f)) << shift;
    }
    return result;
}

// One vertex of the fade quad; its size is the stride handed to the streaming buffer.
struct ColouredVertex
{
    float x, y, z;
    std::uint32_t colour;
};

} // namespace

void World::Rendering::Update()
{
    world.UpdateFrame();
}

void World::Rendering::Render()
{
    world.DrawFrame();
}

bool World::Rendering::ReadyToClose()
{
    // Called again on each close attempt: the first call starts an exit that deletes the world,
    // and later calls return early in RequestExit. It answers true only once the finishing frame
    // has deinitialised the world.
    world.RequestExit(true);
    return world.IsDeinitialised();
}

bool World::Rendering::IsStill()
{
    return world.IsStill();
}

int World::Rendering::GetStillUpdatePeriod()
{
    // While a sound plays, a still world is still updated every StillSoundPeriod; -1 otherwise.
    return world.HasActiveSound() ? StillSoundPeriod : -1;
}

bool World::IsStill()
{
    // Still means paused, with the time scale run down to zero and the fade settled. It also needs
    // nothing loading, no scene task, switch or exit in progress, an active scene, and every
    // resource loaded.
    if (finished || exiting || !paused || timeScale != 0.0f || fadeAmount != fadeTarget || loading ||
        pendingSceneTasks.load() != 0)
        return false;
    {
        Guard guard(lock);
        if (nextScene || switchPending || !activeScene)
            return false;
    }
    return !resourceMan || resourceMan->IsAllLoaded();
}

bool World::HasActiveSound()
{
    return resourceMan && resourceMan->HasActiveSoundPlayers();
}

World::World(Korvane::Core::VirtualFileMan* files)
    : files(files ? files : Korvane::Core::Root::Get()->GetFileMan())
{
}

World::~World()
{
    // A world deleted without its Deinitialise still lets its menus go.
    ClosePauseMenu();
    CloseOverlay();
    if (renderingRegistered)
        if (Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current())
            environment->RemoveRenderInterface(&rendering);
    // Scenes still listed (a world deleted without its exit) are freed with their
    // entities; their tasks have run, or they would still be counted.
    for (Scene* scene : scenes)
        delete scene;
}

void World::Initialise()
{
    // The pause menu is placed on the overlay's carrier, so the overlay is created and waited for
    // first. Rendering is registered last, so no frame reaches the world before its subsystems
    // exist.
    BeforeInitialise();
    CreateOverlay();
    WaitForMenus();
    CreateSubsystems();
    CreatePauseMenu();
    WaitForMenus();
    AfterInitialise();
    RegisterRendering();
}

void World::CreateResourceMan()
{
    resourceMan = std::make_unique<ResourceMan>(*files);
}

void World::CreateOverlay()
{
    if (overlay)
        return;
    // Without a desktop the values are kept all the same.
    if (Skein::Surfaces::Desktop* desktop = GetGuiDesktop())
        overlay = new UI::GameUIOverlay(desktop, overlayValues.GetShared(),
                                        [signal = menuSignal] { signal->Notify(); });
}

void World::CreatePauseMenu()
{
    // Without an overlay carrier, no pause menu is made.
    if (pauseMenu || !HasPauseMenuLayout())
        return;
    if (Skein::Surfaces::Surface* carrier = GetOverlayDesktop())
        pauseMenu = new UI::WorldPauseMenu(carrier, [signal = menuSignal] { signal->Notify(); });
}

bool World::HasPauseMenuLayout()
{
    // Like the style sheets and the common menus, a pause menu the program does not ship
    // (a viewer's folder, a test's) is left out; the world then runs without one.
    return files && files->Exists(std::u16string(UI::WorldPauseMenu::LayoutPath));
}

void World::CreateSubsystems()
{
    // The resource manager comes first: ApplyGraphicsSettings returns early without it, and the
    // sound groups are read through it.
    CreateResourceMan();
    resourceMan->Initialise();
    ApplyGraphicsSettings();
    ReadWorldSoundGroups();

    cursorNode = std::make_unique<Korvane::Input::Cursor::SingleAdditiveMemory>();
    singleValueNode = std::make_unique<Korvane::Input::Cursor::SingleMemory>();
    firstKeyNode = std::make_unique<Korvane::Input::Keys::Memory>();
    secondKeyNode = std::make_unique<Korvane::Input::Keys::Memory>();
    if (Korvane::Input::InputManager* input = Korvane::Core::Root::Get()->GetInput())
    {
        using Korvane::Input::Builder::Connect;
        // Only the first pointer device and the first keyboard are wired; without an input
        // manager, the nodes stay unconnected and are still read each frame.
        if (!input->PointerDevices().empty())
        {
            const auto& pointer = input->PointerDevices().front();
            // Relative mouse movement is summed; the absolute position is kept.
            Connect(pointer.cursor->OutputB(), cursorNode->Input());
            Connect(pointer.cursor->OutputA(), singleValueNode->Input());
            Connect(pointer.buttons->Output(), secondKeyNode->Input());
        }
        if (!input->Keyboards().empty())
            Connect(input->Keyboards().front().keys->Output(), firstKeyNode->Input());
    }
    if (Korvane::Graphical::GraphicalManager* graphics = Graphics())
        graphics->DeviceReady().Subscribe(&deviceListener);
    AfterCreateSubsystems();
}

void World::ReadWorldSoundGroups()
{
    if (!files)
        return;
    Interfaces::LoadingInterface loading(nullptr, this, resourceMan.get(), false);
    // Null when the file is missing or lists no such entity; SetSoundGroups then receives null.
    worldSoundGroups = Scene::ReadFirstEntity(*files, SoundGroupsFile, SoundGroupsType, &loading);
    SetSoundGroups(worldSoundGroups.get());
}

void World::WaitForMenus()
{
    WaitForMenusReady();
}

void World::WaitForMenusReady()
{
    // Menus are built by the GUI's desktop update on another worker; they report it
    // through NotifyMenuStateChanged. Absent menus count as built.
    std::unique_lock<std::mutex> guard(menuSignal->lock);
    // The predicate is checked before waiting and after every wake, so a notification for a menu
    // other than the last one just resumes the wait.
    menuSignal->changed.wait(guard, [this] { return IsOverlayBuilt() && ArePauseMenusBuilt(); });
}

void World::NotifyMenuStateChanged()
{
    menuSignal->Notify();
}

void World::MenuSignal::Notify()
{
    {
        // Taking and dropping the mutex before notifying means a waiter that has checked the
        // predicate but not yet blocked cannot miss this notification.
        std::lock_guard<std::mutex> guard(lock);
    }
    changed.notify_all();
}

void World::RegisterRendering()
{
    if (Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current())
    {
        // The flag lets the destructor and DeinitialiseInternal remove the interface only when it
        // was added.
        environment->AddRenderInterface(&rendering);
        renderingRegistered = true;
    }
}

void World::Deinitialise()
{
    // `deinitialised` is set only after every step returns. If DeinitialiseInternal throws, the
    // flag stays false and FinishFrame tries again on the next frame.
    DeinitialiseInternal();
    BeforeMenusClose();
    AfterMenusClose();
    ClosePauseMenu();
    CloseOverlay();
    deinitialised = true;
}

void World::CloseOverlay()
{
    // The menu is asked to close, and the world forgets it; the world does not delete it.
    if (overlay)
        overlay->RequestClose();
    overlay = nullptr;
}

void World::ClosePauseMenu()
{
    if (pauseMenu)
        pauseMenu->RequestClose();
    pauseMenu = nullptr;
}

void World::DeinitialiseInternal()
{
    if (renderingRegistered)
    {
        // Inside a frame the environment takes the element off its list after its walk.
        if (Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current())
            environment->RemoveRenderInterface(&rendering);
        renderingRegistered = false;
    }
    // Stops device-ready events from reaching a world that is being torn down.
    deviceListener.Disconnect(nullptr);
    // Every scene is unloaded by now; the groups hold no resources of their own.
    SetSoundGroups(nullptr);
    worldSoundGroups.reset();
    if (!resourceMan)
        return;
    // Every scene should have released its resources by now. A remaining count throws, and the
    // resource manager is kept.
    std::int32_t left = resourceMan->GetResourceCount();
    if (left > 0)
        throw new Exception(u"World::DeinitialiseInternal() failed, there are" +
                            Korvane::Strings::FormatIntWide(left) + u" reference(s) left.");
    resourceMan->Deinitialise();
    resourceMan.reset();
}

void World::RefreshGraphicsSettings()
{
    ApplyGraphicsSettings();
}

bool World::LookUpTextureQuality(std::int32_t level, TextureQuality& quality)
{
    // Levels outside -3 to 1 are unknown: the caller then applies nothing.
    switch (level)
    {
    case 0:
        quality = {0, 32, 4, 4};
        return true;
    case 1:
        quality = {0, 32, 4, 8};
        return true;
    case -1:
        quality = {-1, 32, 5, 255};
        return true;
    case -2:
        quality = {-2, 32, 5, 255};
        return true;
    case -3:
        quality = {-4, 8, 3, 255};
        return true;
    default:
        return false;
    }
}

std::vector<std::int32_t> World::TextureQualityLevels(std::uint32_t maxAnisotropy)
{
    // Level 1 is offered only when it gives more anisotropy than level 0 on this device. For
    // example, a limit of 16 adds level 1, while a limit of 4 leaves the levels -3 to 0.
    std::vector<std::int32_t> levels{-3, -2, -1, 0};
    TextureQuality best{};
    TextureQuality below{};
    if (LookUpTextureQuality(1, best) && LookUpTextureQuality(0, below) &&
        std::min<std::uint32_t>(maxAnisotropy, std::uint32_t(best.anisotropy)) > std::uint32_t(below.anisotropy))
        levels.push_back(1);
    return levels;
}

std::int32_t World::OfferedTextureQuality(std::int32_t level, std::uint32_t maxAnisotropy)
{
    std::vector<std::int32_t> levels = TextureQualityLevels(maxAnisotropy);
    // Values outside the known range pass through unchanged, and LookUpTextureQuality then rejects
    // them.
    if (level < levels.front() || level > 1)
        return level;
    // Picks the highest offered level not above the request. For example, level 1 with level 1 not
    // offered gives 0.
    std::int32_t offered = levels.front();
    for (std::int32_t candidate : levels)
        if (candidate <= level)
            offered = candidate;
    return offered;
}

void World::ApplyGraphicsSettings()
{
    if (!resourceMan)
        return;
    Korvane::Core::Profile* profiles = Korvane::Core::Root::Get()->GetProfiles();
    if (!profiles)
        return;
    // Null when the profile has no "Graphical" extension or it is of another type; nothing is
    // applied then.
    auto* graphical = dynamic_cast<Korvane::Core::Profiles::GraphicalExtension*>(
        profiles->FindExtension("Graphical"));
    if (!graphical)
        return;
    // The settings menu may change the profile's values on another thread.
    graphical->Lock();
    std::int32_t level = graphical->textureQuality;
    graphical->Unlock();
    Korvane::Graphical::GraphicalManager* graphics = Graphics();
    // Without a device, the stored level is used as it is.
    if (graphics && graphics->GetDevice())
        level = OfferedTextureQuality(level, graphics->GetDevice()->GetCapabilities().maxAnisotropy);
    TextureQuality quality;
    if (!LookUpTextureQuality(level, quality))
        return;
    resourceMan->SetTextureSize(quality.sizeBias, quality.minimumSize);
    resourceMan->SetTextureFilter(quality.filter, quality.filter, quality.anisotropy);
}

void World::RequestExit(bool deleteWhenDone)
{
    Guard guard(lock);
    // Only the first request counts; later ones do not change deleteWhenFinished.
    if (exiting)
        return;
    deleteWhenFinished = deleteWhenDone;
    exiting = true;
    // Kept as the baseline for the exit bar in UpdateOverlay.
    resourcesAtExit = resourceMan ? resourceMan->GetResourceCount() : 0;
    // The exit fades to black without the pause menu, even when it began paused.
    if (pauseMenu)
        pauseMenu->SetShown(false);
}

bool World::IsFinished()
{
    Guard guard(lock);
    return finished;
}

bool World::IsDeinitialised()
{
    return deinitialised.load();
}

ResourceMan* World::GetResourceMan()
{
    return resourceMan.get();
}

Skein::Surfaces::Surface* World::GetOverlayDesktop()
{
    return overlay ? overlay->GetCarrier() : nullptr;
}

Skein::Surfaces::Desktop* World::GetGuiDesktop()
{
    Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
    return environment ? environment->GetDesktop() : nullptr;
}

void World::SetPaused(bool pause)
{
    // The pause menu is shown only for a pause that is not an exit.
    paused = pause;
    if (pauseMenu)
        pauseMenu->SetShown(pause && !exiting);
    if (pause)
    {
        // A pause taken while loading makes the resume jump straight to full speed instead of
        // ramping up from the lowered time scale.
        if (loading)
            resumeToFullSpeed = true;
        if (!exiting)
            OpenInGameMenu();
        return;
    }
    if (resumeToFullSpeed)
        timeScale = 1.0f;
    resumeToFullSpeed = false;
    CloseInGameMenu();
}

void World::SetCursorFree(bool free)
{
    cursorFree = free;
}

void World::SetPauseAllowed(bool allowed)
{
    pauseAllowed = allowed;
}

Scene* World::NewScene(std::u16string_view path)
{
    return new Scene(path, this);
}

void World::AcquireScene(Scene* scene, bool preload)
{
    scene->Acquire(preload);
}

Scene* World::GetScene(std::u16string_view path, bool preload)
{
    return LoadScene(path, preload, false);
}

Scene* World::FindScene(std::u16string_view path)
{
    Guard guard(lock);
    for (Scene* scene : scenes)
        if (scene->GetPath() == path)
            return scene;
    return nullptr;
}

Scene* World::LoadScene(std::u16string_view path, bool preload, bool alwaysNew)
{
    // Finding and creating under one lock means two requests for the same path share a single
    // scene, unless alwaysNew is set.
    Guard guard(lock);
    if (!alwaysNew)
        if (Scene* scene = FindScene(path))
        {
            AcquireScene(scene, preload);
            return scene;
        }
    Scene* scene = NewScene(path);
    scenes.push_back(scene);
    auto* task = new LoadSceneTask(this, scene);
    // The id is stored before the task is queued, so a release that comes before the load can make
    // the unload wait for it.
    scene->SetLoadTaskId(task->Id());
    AcquireScene(scene, preload);
    // Counted before queuing, so UpdateExit cannot see zero while the task is queued but not yet
    // running.
    ++pendingSceneTasks;
    Korvane::Tasks::PriorityGroup* group = nullptr;
    // Preloads go to the preload group and others to the foreground group; without a resource
    // manager, no group is given.
    if (resourceMan)
        group = preload ? resourceMan->GetPreloadGroup() : resourceMan->GetForegroundGroup();
    QueueSceneTask(task, group);
    return scene;
}

Scene* World::LoadNewScene(std::u16string_view path, bool preload)
{
    return LoadScene(path, preload, true);
}

void World::ReleaseScene(Scene* scene)
{
    // The count is checked and the scene delisted under the world lock, which every
    // acquisition through the world also holds: a scene cannot be found and acquired
    // between its last release and its removal.
    Guard guard(lock);
    scene->Release();
    if (scene->GetRefCount() > 0)
        return;
    scenes.erase(std::remove(scenes.begin(), scenes.end(), scene), scenes.end());
    auto* task = new UnloadSceneTask(this, scene);
    // A scene released before its load has run is unloaded only after it.
    if (std::uint32_t loadTask = scene->GetLoadTaskId())
        task->AddWaitFor(loadTask);
    ++pendingSceneTasks;
    QueueSceneTask(task, resourceMan ? resourceMan->GetUnloadGroup() : nullptr);
}

void World::QueueSceneTask(Korvane::Tasks::Task* task, Korvane::Tasks::PriorityGroup* group)
{
    Korvane::Core::Root::Get()->GetTaskManager()->Add(task, group);
}

void World::SceneTaskFinished()
{
    --pendingSceneTasks;
}

void World::ClearNextScene()
{
    // Marks a switch even with no next scene, so the next ApplySceneSwitch releases the active
    // scene and leaves none.
    Guard guard(lock);
    if (nextScene)
        ReleaseScene(nextScene);
    nextScene = nullptr;
    switchPending = true;
}

void World::SwitchToScene(Scene* scene)
{
    Guard guard(lock);
    // The scene is acquired before ClearNextScene. When it is already the next scene, the release
    // there cannot drop its count to zero and queue its unload.
    AcquireScene(scene, false);
    ClearNextScene();
    nextScene = scene;
    switchPending = true;
}

void World::SetViewpoint(IViewpoint* value)
{
    viewpoint = value;
    // The flag is cleared in UpdateScene when the scene's viewpoint is not a steered one.
    viewpointChanged = true;
}

World::IViewpoint* World::GetViewpoint()
{
    return viewpoint;
}

void World::SetControlHandler(IControlHandler* handler)
{
    Guard guard(lock);
    requestedControlHandler = handler;
}

void World::AddDebugElement(IDebugElement* element)
{
    Guard guard(debugLock);
    // Inserted at the front, so the newest element runs first.
    debugElements.insert(debugElements.begin(), element);
}

void World::RemoveDebugElement(IDebugElement* element)
{
    Guard guard(debugLock);
    // The slot is nulled, not erased, so a running loop's indices stay valid; RunDebugElements
    // compacts the list before its next walk.
    std::replace(debugElements.begin(), debugElements.end(), element,
                 static_cast<IDebugElement*>(nullptr));
}

void World::RunDebugElements()
{
    Guard guard(debugLock);
    debugElements.erase(std::remove(debugElements.begin(), debugElements.end(), nullptr),
                        debugElements.end());
    // By index: an element may remove itself or others while it runs.
    for (std::size_t index = 0; index < debugElements.size(); ++index)
        if (IDebugElement* element = debugElements[index])
            element->RunFrame(this);
}

IEntity* World::FindEntity(const OptionalWString& name)
{
    Scene* scene = GetActiveScene();
    return scene ? scene->FindByName(name) : nullptr;
}

void World::OnGraphicsEvent(Korvane::Events::Event*, Korvane::Collections::KeyValues*)
{
    OnDeviceEvent(true);
}

void World::Frame()
{
    UpdateFrame();
    DrawFrame();
}

void World::UpdateFrame()
{
    // Once finished, only the finishing picture is drawn; nothing else is updated.
    if (finished)
    {
        picture = FramePicture::Finished;
        return;
    }
    // Input and frame data start empty each frame, and the frame keeps a pointer to this frame's
    // input.
    frameInput = Interfaces::ControlInput();
    frame = FrameInfo();
    frame.world = this;
    frame.controlInput = &frameInput;
    UpdateResources(&frame);
    PrepareFrame(&frame);
    FrameMain(&frame);
}

void World::DrawFrame()
{
    // The picture is consumed: a second DrawFrame without an UpdateFrame between them draws
    // nothing.
    FramePicture drawn = picture;
    picture = FramePicture::None;
    switch (drawn)
    {
    case FramePicture::None:
        break;
    case FramePicture::Finished:
        FinishFrame();
        break;
    case FramePicture::NoScene:
        RenderNoScene(&frame);
        break;
    case FramePicture::Loading:
        RenderLoading(&frame);
        break;
    case FramePicture::Scene:
        RenderScene(&frame);
        break;
    }
}

void World::FinishFrame()
{
    // Deinitialise can throw when resources remain; the flag check lets a later frame run it
    // again.
    if (!deinitialised)
        Deinitialise();
    // deletionScheduled stops the deletion from being queued twice when frames keep reaching here
    // before the deferred call runs.
    if (deleteWhenFinished && !deletionScheduled)
    {
        deletionScheduled = true;
        Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
        if (!environment)
        {
            delete this;
            return;
        }
        // The environment is walking its render interfaces (this frame is one of them):
        // the world is deleted after the walk, and the environment forgets it.
        environment->RunAfterFrame(
            [this, environment]
            {
                if (environment->GetWorld() == this)
                    environment->SetWorld(nullptr);
                delete this;
            });
    }
}

void World::UpdateResources(FrameInfo*)
{
    if (resourceMan)
        resourceMan->Update();
}

void World::PrepareFrame(FrameInfo* frameInfo)
{
    // Graphics settings are reapplied every frame, so a changed texture quality takes effect on
    // the next frame.
    RefreshGraphicsSettings();
    ReadInput(frameInfo->controlInput);
    ComputeFrameTime(frameInfo);
    UpdatePause(frameInfo);
    UpdateFade(frameInfo);
    frameInfo->resourceMan = resourceMan.get();
    // The world's groups are computed before any scene's sounds read them.
    if (worldSoundGroups)
        worldSoundGroups->ScheduledUpdate(frameInfo);
    UpdateControlHandler(frameInfo);
}

void World::ReadInput(ControlInput* controlInput)
{
    if (cursorNode)
    {
        Korvane::Input::CursorRecord movement = cursorNode->Take();
        controlInput->cursorMovement = {std::int32_t(movement.x), std::int32_t(movement.y)};
    }
    if (singleValueNode)
    {
        Korvane::Input::CursorRecord value = singleValueNode->Peek();
        controlInput->singleValue = {std::int32_t(value.x), std::int32_t(value.y)};
    }
    if (firstKeyNode)
        controlInput->firstKeys = firstKeyNode->Snapshot();
    if (secondKeyNode)
        controlInput->secondKeys = secondKeyNode->Snapshot();
    // Only while the game window has the focus: a user working in another window keeps
    // the mouse.
    if (!cursorFree && !paused && HasWindowFocus())
        CentreCursor();
}

std::uint32_t World::GetLastFrameDuration()
{
    Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
    return environment ? environment->GetFrameDelta() : 0;
}

void World::CentreCursor()
{
    // The system cursor would be put at (screen width ÷ 2, screen height ÷ 2) here; the
    // platform layer has no cursor placement yet, and the mouse is read as relative
    // movement, which needs none.
}

bool World::HasWindowFocus()
{
    Korvane::Graphical::GraphicalManager* graphics = Graphics();
    Korvane::OS::Window* window = graphics ? graphics->GetWindow() : nullptr;
    return window && window->HasInputFocus();
}

void World::ComputeFrameTime(FrameInfo* frameInfo)
{
    // The environment's delta is in milliseconds. For example, 16 ms gives 0.016 s, and a long
    // stall is capped at MaximumFrameTime.
    frameInfo->frameTime = std::min(float(GetLastFrameDuration()) * 0.001f, MaximumFrameTime);
    frameInfo->timeScale = timeScale;
}

void World::UpdatePause(FrameInfo* frameInfo)
{
    // An exit forces the pause, whose fade target is then full black.
    if (exiting && !paused)
        SetPaused(true);
    if (!exiting && pauseAllowed && frameInfo->controlInput)
    {
        // A press since the last frame: down (Pressed), or down and up again within the
        // frame (Clicked). Only the first record of the key counts.
        for (const Korvane::Input::KeyRecord& record : frameInfo->controlInput->firstKeys)
        {
            if (record.code != PauseKey)
                continue;
            if (record.transition == Korvane::Input::KeyState::Pressed ||
                record.transition == Korvane::Input::KeyState::Clicked)
                SetPaused(!paused);
            break;
        }
    }
    // The cursor is free whenever the game is paused, whatever SetCursorFree asked for.
    cursorFreeThisFrame = cursorFree || paused;
    float frameTime = frameInfo->frameTime;
    if (paused)
    {
        // The time scale moves by one per second of real frame time. For example, at 0.016 s
        // frames it falls from 1 to 0 in about 63 frames.
        timeScale = std::max(0.0f, timeScale - frameTime);
        fadeTarget = exiting ? 1.0f : PausedFade;
    }
    else
    {
        timeScale = std::min(1.0f, timeScale + frameTime);
        fadeTarget = 0.0f;
    }
    SetCursorCaptured(!cursorFreeThisFrame);
    // A resume from the pause menu is applied after the ramp, so it takes effect on the next
    // frame.
    if (TakeResumeRequest())
        SetPaused(false);
}

void World::UpdateFade(FrameInfo* frameInfo)
{
    // The fade moves toward its target at one unit per second and stops exactly on it, which keeps
    // the equality test in IsStill reachable.
    if (fadeAmount == fadeTarget)
        return;
    float step = frameInfo->frameTime;
    if (fadeAmount < fadeTarget)
        fadeAmount = std::min(fadeTarget, fadeAmount + step);
    else
        fadeAmount = std::max(fadeTarget, fadeAmount - step);
}

void World::UpdateControlHandler(FrameInfo* frameInfo)
{
    IControlHandler* handler;
    {
        Guard guard(lock);
        // A handler requested from another thread is swapped in here. The old handler is detached,
        // and the new one is updated outside the lock.
        if (requestedControlHandler != controlHandler)
        {
            if (controlHandler)
                controlHandler->Detach(this);
            controlHandler = requestedControlHandler;
        }
        handler = controlHandler;
    }
    if (handler)
        handler->Update(frameInfo);
}

void World::FrameMain(FrameInfo* frameInfo)
{
    // Until the overlay is built, no scene is updated and only the plain no-scene picture is
    // drawn.
    if (!IsOverlayBuilt())
    {
        UpdateOverlay(frameInfo);
        RunDebugElements();
        picture = FramePicture::NoScene;
        return;
    }
    // Without a resource manager there is nothing to wait for.
    bool loadingNow = resourceMan ? true : false;
    // With a resource manager, the world counts as loading until its defaults are loaded, and
    // after that while foreground loading is unfinished.
    if (resourceMan && resourceMan->AreDefaultsLoaded())
        loadingNow = !resourceMan->IsForegroundLoaded();
    Scene* scene;
    {
        Guard guard(lock);
        // The exit runs before the switch: an exit that releases the scenes also clears any
        // pending switch.
        UpdateExit(frameInfo);
        ApplySceneSwitch(frameInfo);
        // The sky-box chain counts too: a scene is not drawn before its sky boxes exist.
        if (activeScene && !activeScene->IsChainLoaded())
            loadingNow = true;
        loading = loadingNow;
        noScenes = scenes.empty();
        scene = activeScene;
    }
    UpdateOverlay(frameInfo);
    RunDebugElements();
    // A failed load no longer holds the loading screen; its error ends the program here.
    if (!loading)
        RaisePendingResourceError();
    // An exit with no scene left shows the loading picture, which carries the exit bar; otherwise,
    // no active scene or an empty list shows the no-scene picture.
    if (!loading && (scene || !exiting))
    {
        if (noScenes || !scene)
            picture = FramePicture::NoScene;
        else
        {
            UpdateScene(frameInfo);
            picture = FramePicture::Scene;
        }
    }
    else
        picture = FramePicture::Loading;
}

void World::UpdateExit(FrameInfo*)
{
    Guard guard(lock);
    // The scenes are released only once the fade has reached full black.
    if (!exiting || fadeAmount < 1.0f)
        return;
    if (activeScene)
    {
        ReleaseScene(activeScene);
        activeScene = nullptr;
    }
    if (nextScene)
    {
        ReleaseScene(nextScene);
        nextScene = nullptr;
    }
    switchPending = false;
    viewpoint = nullptr;
    dollyCamera = nullptr;
    // Finished only when the scene tasks have run too: an unload task still to come
    // would reach a deleted world.
    bool resourcesGone = !resourceMan || resourceMan->IsEmpty();
    // Until both conditions hold, this check repeats every frame while the exit bar shows
    // progress.
    if (resourcesGone && pendingSceneTasks.load() == 0)
        finished = true;
}

void World::ApplySceneSwitch(FrameInfo*)
{
    Guard guard(lock);
    // The reference taken by SwitchToScene passes to activeScene. The viewpoint and dolly camera
    // are cleared so UpdateScene picks them up afresh from the new scene.
    if (nextScene || switchPending)
    {
        if (activeScene)
            ReleaseScene(activeScene);
        activeScene = nextScene;
        viewpoint = nullptr;
        dollyCamera = nullptr;
    }
    nextScene = nullptr;
    switchPending = false;
}

void World::UpdateOverlay(FrameInfo*)
{
    overlayValues.SetNoScenes(noScenes);
    if (showLoadingBar && loading)
        overlayValues.SetLoading(true, resourceMan ? resourceMan->GetForegroundProgress() : 0.0f,
                                 false);
    else
    {
        overlayValues.SetLoading(false, 0.0f, false);
        if (showPreloadBar && resourceMan && !resourceMan->IsAllLoaded())
            overlayValues.SetPreloading(true, resourceMan->GetOverallProgress());
        else
            overlayValues.SetPreloading(false, 0.0f);
    }
    // During an exit, the loading bar shows the share of resources still held. For example, with
    // 200 at exit and 50 left, it shows 0.25.
    if (showLoadingBar && exiting)
    {
        float remaining = 1.0f;
        if (resourcesAtExit > 0 && resourceMan)
            remaining = float(resourceMan->GetResourceCount()) / float(resourcesAtExit);
        overlayValues.SetLoading(true, remaining, true);
        overlayValues.SetPreloading(false, 0.0f);
    }
}

void World::RenderLoading(FrameInfo*)
{
    // The load error is thrown before clearing, so a failed load does not stay behind the loading
    // colour.
    RaisePendingResourceError();
    if (GPU::Device* device = GetDevice())
        device->Clear(GPU::ClearFlag::Target | GPU::ClearFlag::ZBuffer, loadingColour, 1.0f, 0,
                      GPU::ClearRegion::WholeTarget);
}

void World::RenderNoScene(FrameInfo*)
{
    if (GPU::Device* device = GetDevice())
        device->Clear(GPU::ClearFlag::Target | GPU::ClearFlag::ZBuffer, NoSceneColour, 1.0f, 0,
                      GPU::ClearRegion::WholeTarget);
}

Interfaces::ViewportRectangle World::FitViewport(std::int32_t backWidth, std::int32_t backHeight,
                                                 float aspect, std::int32_t border)
{
    Interfaces::ViewportRectangle fitted{0, 0, backWidth, backHeight};
    // Letterboxes to the aspect ratio and then shrinks by the border. For example, 1920×1080 at
    // aspect 4/3 gives width 1440 at left 240. A border of 10 then gives 250, 10, 1420, 1060. An
    // aspect of zero or a non-finite one keeps the whole buffer.
    if (aspect > 0.0f && backHeight > 0 && std::isfinite(aspect))
    {
        float backAspect = float(backWidth) / float(backHeight);
        if (backAspect > aspect)
            fitted.width = std::int32_t(float(backHeight) * aspect);
        else
            fitted.height = std::int32_t(float(backWidth) / aspect);
        fitted.left = (backWidth - fitted.width) / 2;
        fitted.top = (backHeight - fitted.height) / 2;
    }
    fitted.left += border;
    fitted.top += border;
    fitted.width = std::max(0, fitted.width - 2 * border);
    fitted.height = std::max(0, fitted.height - 2 * border);
    return fitted;
}

void World::UpdateScene(FrameInfo* frameInfo)
{
    Scene* scene = activeScene;
    GetBackBufferSize(backWidth, backHeight);
    // All four values at -1 mean no viewport has been set yet; the whole back buffer is used then.
    if (viewport.left == -1 && viewport.top == -1 && viewport.width == -1 && viewport.height == -1)
        viewport = {0, 0, backWidth, backHeight};

    viewpoint = scene->GetCurrentViewpoint();
    // The steered camera is looked up once per scene, since ApplySceneSwitch clears it. A
    // viewpoint that cannot be steered clears the changed flag instead.
    if (!dollyCamera)
    {
        dollyCamera = dynamic_cast<Interfaces::ISteeredViewpoint*>(viewpoint);
        if (!dollyCamera)
            viewpointChanged = false;
    }

    frameInfo->realFrameTime = frameInfo->frameTime;
    // Scene time is real time times the time scale. For example, 0.02 s at a scale of 0.5 gives
    // 0.01 s and 10 ms, while realFrameTime keeps 0.02.
    frameInfo->frameTime *= timeScale;
    frameInfo->frameTimeMs = std::int32_t(frameInfo->frameTime * 1000.0f);
    frameInfo->visibility = 1.0f - fadeAmount;
    frameInfo->viewport = viewport;
    frameInfo->viewpoint = viewpoint;

    scene->Update(frameInfo);
}

void World::RenderScene(FrameInfo* frameInfo)
{
    PrepareSceneRender(frameInfo);
    // The whole target gets the border colour. SetUpCamera then clears only the viewport, so the
    // bars outside it keep that colour.
    ClearBorder();
    RenderContext context(GetDevice());
    SetUpCamera(frameInfo, context);
    SetPassStates();
    RenderPasses(frameInfo, context);
    RestoreViewport();
}

void World::PrepareSceneRender(FrameInfo* frameInfo)
{
    Scene* scene = activeScene;
    scene->PrepareRender(frameInfo);
    // The world is told of a viewpoint change once, and the scene's flag is then cleared.
    if (scene->HasViewpointChanged())
    {
        OnViewpointChanged();
        scene->ClearViewpointChanged();
    }
}

void World::ClearBorder()
{
    if (GPU::Device* device = GetDevice())
        device->Clear(GPU::ClearFlag::Target | GPU::ClearFlag::ZBuffer, borderColour, 1.0f, 0,
                      GPU::ClearRegion::WholeTarget);
}

void World::SetUpCamera(FrameInfo* frameInfo, RenderContext& context)
{
    GPU::Device* device = GetDevice();
    float fieldOfView = DefaultFieldOfView;
    float nearPlane = DefaultNear;
    float farPlane = DefaultFar;
    float aspect = 0.0f;
    std::int32_t border = 0;
    Matrix4 cameraMatrix = Matrix4::Identity();
    // Steering is frozen while paused; it runs before the camera matrix is read, so this frame
    // uses the steered position.
    if (!paused && dollyCamera)
        dollyCamera->Steer(frameInfo);
    if (viewpoint)
    {
        cameraMatrix = viewpoint->GetCameraMatrix();
        fieldOfView = viewpoint->GetFieldOfView();
        nearPlane = viewpoint->GetNear();
        farPlane = viewpoint->GetFar();
        aspect = viewpoint->GetAspect();
        border = viewpoint->GetBorder();
    }
    Matrix4 view = Matrices::Inverse(cameraMatrix);
    Vector3 cameraPosition = Matrices::TransformPoint({}, cameraMatrix);
    Vector3 cameraUp = viewpoint ? Matrices::TransformDirection({0.0f, 1.0f, 0.0f}, cameraMatrix)
                                 : Vector3{0, 1, 0};

    // The aspect comes from the viewpoint first, then from aspectOverride, and last from the shape
    // of the viewport itself.
    if (aspect == 0.0f)
        aspect = aspectOverride;
    if (aspect == 0.0f)
    {
        viewport = FitViewport(backWidth, backHeight, 0.0f, border);
        // An empty viewport has no shape of its own; any finite aspect will do.
        aspect = viewport.height > 0 && viewport.width > 0
                     ? float(viewport.width) / float(viewport.height)
                     : 1.0f;
    }
    else
        viewport = FitViewport(backWidth, backHeight, aspect, border);

    if (device)
    {
        GPU::Viewport area;
        area.x = std::uint32_t(std::max(0, viewport.left));
        area.y = std::uint32_t(std::max(0, viewport.top));
        area.width = std::uint32_t(std::max(0, viewport.width));
        area.height = std::uint32_t(std::max(0, viewport.height));
        device->SetViewport(area);
        // A scene colour of zero falls back to defaultBackground, so a scene cannot ask for colour
        // 0 itself.
        std::uint32_t background = activeScene->GetBackgroundColour();
        device->Clear(GPU::ClearFlag::Target | GPU::ClearFlag::ZBuffer,
                      background ? background : defaultBackground, 1.0f, 0,
                      GPU::ClearRegion::Viewport);
    }

    Matrix4 projection = Matrices::Perspective(fieldOfView, aspect, nearPlane, farPlane);
    // The matrices are kept after the frame, together with the context values the scene's render
    // calls read.
    lastProjection = projection;
    lastView = view;
    context.cameraPosition = cameraPosition;
    context.cameraUp = cameraUp;
    context.viewportWidth = viewport.width;
    context.viewportHeight = viewport.height;
    context.aspect = aspect;
    context.viewProjection = view * projection;

    if (device)
    {
        device->SetTransform(GPU::TransformType::World, Matrix4::Identity());
        device->SetTransform(GPU::TransformType::View, view);
        device->SetTransform(GPU::TransformType::Projection, projection);
    }
}

void World::SetPassStates()
{
    Korvane::Graphical::GraphicalManager* graphics = Graphics();
    if (!graphics)
        return;
    namespace BlendFactor = Korvane::Graphical::BlendFactor;
    // Base states for the scene passes: opaque, lit off, depth tested and written, with the blend
    // factors preset for passes that turn blending on.
    graphics->SetState(ClientState::ColourVertex, 0);
    graphics->SetState(ClientState::AlphaBlendEnable, 0);
    graphics->SetState(ClientState::Lighting, 0);
    graphics->SetState(ClientState::DepthTestEnable, 1);
    graphics->SetState(ClientState::DepthWriteEnable, 1);
    graphics->SetState(ClientState::SourceBlend, BlendFactor::SourceAlpha);
    graphics->SetState(ClientState::DestinationBlend, BlendFactor::InverseSourceAlpha);
    graphics->SetSamplerState(ClientState::MinFilter, 4);
    graphics->SetSamplerState(ClientState::MagFilter, 4);
    graphics->SetSamplerState(ClientState::MipFilter, 3);
}

void World::RenderPasses(FrameInfo* frameInfo, RenderContext& context)
{
    Scene* scene = activeScene;
    GPU::Device* device = GetDevice();
    scene->RenderMain(&context);
    if (device)
        device->Clear(GPU::ClearFlag::ZBuffer, 0, 1.0f, 0, GPU::ClearRegion::Viewport);
    scene->RenderPost(&context);
    scene->AfterRender(frameInfo);
    RenderFade(frameInfo);
    AfterRenderScene(frameInfo);
}

void World::RestoreViewport()
{
    // The viewport goes back to the whole back buffer after the scene, so later drawing is not
    // confined to the scene's viewport.
    if (GPU::Device* device = GetDevice())
    {
        GPU::Viewport whole;
        whole.width = std::uint32_t(std::max(0, backWidth));
        whole.height = std::uint32_t(std::max(0, backHeight));
        device->SetViewport(whole);
    }
}

void World::RenderFade(FrameInfo*)
{
    // Nothing is drawn until the fade has begun or while the streaming buffer is not loaded; the
    // quad goes straight to the device, after the scene's passes.
    if (!(fadeAmount > 0.0f) || !resourceMan)
        return;
    Toolbox::Graphical::StreamingVertexBuffer* quads = resourceMan->GetStreamingVertexBuffer();
    Korvane::Graphical::GraphicalManager* graphics = Graphics();
    GPU::Device* device = GetDevice();
    if (!quads || quads->GetState() != Korvane::Resources::Resource::Loaded || !graphics || !device)
        return;

    namespace BlendFactor = Korvane::Graphical::BlendFactor;
    graphics->SetState(ClientState::ColourVertex, 1);
    graphics->SetState(ClientState::AlphaBlendEnable, 1);
    graphics->SetState(ClientState::Lighting, 0);
    graphics->SetState(ClientState::DepthTestEnable, 0);
    graphics->SetState(ClientState::DepthWriteEnable, 0);
    graphics->SetState(ClientState::CullMode, 3);
    graphics->SetState(ClientState::BlendOperation, 1);
    graphics->SetState(ClientState::SourceBlend, BlendFactor::SourceAlpha);
    graphics->SetState(ClientState::DestinationBlend, BlendFactor::InverseSourceAlpha);
    graphics->SetTexture(0, nullptr);
    device->SetTransform(GPU::TransformType::World, Matrix4::Identity());
    device->SetTransform(GPU::TransformType::View,
                         Matrices::LookAt({0.0f, 0.0f, -1.0f}, {}, {0.0f, 1.0f, 0.0f}));
    // The unit square, y growing downwards as on the screen. (Bottom 0 and top −1 would
    // leave all but a strip of the quad below the picture.)
    device->SetTransform(GPU::TransformType::Projection,
                         Matrices::Orthographic(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f));

    // All four bytes are scaled, so at fade 0 the quad would be invisible and at fade 1 it has the
    // border colour itself.
    std::uint32_t colour = ScaleColour(borderColour, fadeAmount);
    graphics->SetVertexDeclaration(Korvane::Graphical::Layouts::PositionColour);
    quads->SetStride(sizeof(ColouredVertex));
    auto* vertices = static_cast<ColouredVertex*>(quads->Reserve(6, true));
    // The quad reaches 0.1 past each edge of the unit square, so rounding cannot leave an
    // uncovered line at the screen's edges.
    const float low = -0.1f, high = 1.1f;
    const ColouredVertex corners[6] = {{low, low, 0, colour},   {high, low, 0, colour},
                                       {high, high, 0, colour}, {low, low, 0, colour},
                                       {high, high, 0, colour}, {low, high, 0, colour}};
    std::copy(std::begin(corners), std::end(corners), vertices);
    quads->Flush();
}

float World::GetLoadingProgress()
{
    return resourceMan ? resourceMan->GetOverallProgress() : 1.0f;
}

void World::RaisePendingResourceError()
{
    if (!resourceMan)
        return;
    IResource* failed = resourceMan->GetFailedResource();
    // Outside the loading screen only what is needed now counts: a background load that
    // failed is told when its scene is wanted.
    if (failed && (loading || failed->IsForeground()))
    {
        // A copy: the resource keeps its own error, a thrown one belongs to its catcher.
        if (Exception* error = failed->GetError())
            throw error->Copy();
        // Used when the resource holds no error of its own.
        throw new Exception(u"The resource \u00AB" + failed->GetPath() + u"\u00BB failed to load.");
    }
}

Scene* World::GetActiveScene()
{
    // Read under the lock, since switches and exits change it in the frame task.
    Guard guard(lock);
    return activeScene;
}

Scene* World::GetNextScene()
{
    Guard guard(lock);
    return nextScene;
}

std::vector<Scene*> World::GetScenes()
{
    Guard guard(lock);
    // Returns a copy, so the caller can walk it without holding the lock.
    return scenes;
}

bool World::IsOverlayBuilt()
{
    // An absent overlay counts as built, so a world without a desktop does not wait for one.
    return !overlay || overlay->IsLoadFinished();
}

bool World::ArePauseMenusBuilt()
{
    return !pauseMenu || pauseMenu->IsLoadFinished();
}

bool World::TakeResumeRequest()
{
    // Taking the request consumes it, so one request from the menu resumes the game once.
    return pauseMenu && pauseMenu->TakeResumeRequest();
}

void World::OpenInGameMenu()
{
    if (Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current())
        if (Toolbox::Core::CommonMenuManager* menus = environment->GetCommonMenuManager())
            menus->OpenSettingsMenu();
}

void World::CloseInGameMenu()
{
    if (Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current())
        if (Toolbox::Core::CommonMenuManager* menus = environment->GetCommonMenuManager())
            menus->CloseSettingsMenu();
}

void World::SetCursorCaptured(bool captured)
{
    cursorCaptured = captured;
}

Korvane::GPU::Device* World::GetDevice()
{
    Korvane::Graphical::GraphicalManager* graphics = Graphics();
    return graphics ? graphics->GetDevice() : nullptr;
}

void World::GetBackBufferSize(std::int32_t& width, std::int32_t& height)
{
    Korvane::Graphical::GraphicalManager* graphics = Graphics();
    // Without graphics, both sizes are zero, and FitViewport then yields an empty viewport.
    width = graphics ? graphics->GetWidth() : 0;
    height = graphics ? graphics->GetHeight() : 0;
}

} // namespace Toolbox::Entities::Base
