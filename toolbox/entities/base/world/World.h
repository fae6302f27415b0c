#pragma once
// The running game state: the resource manager, the loaded scenes (shared by path and
// reference-counted), the active scene and the one waiting to take over, the player's
// input, the pause, time scaling, the fade to black and the loading overlay's values.
//
// The environment runs the frame once per frame through the world's Rendering element,
// in two parts. UpdateFrame runs before the device lock is taken, so loader threads can
// upload while the scene updates; DrawFrame runs under it (Frame runs both):
//
//   UpdateFrame: resources' update -> graphics settings, input, frame time, pause, fade,
//   control handler -> (under the world lock) exit progress, scene switch -> overlay
//   values, debug elements -> the active scene's update (viewpoint, frame values,
//   triggers, entity updates), and the choice of the picture
//   DrawFrame: the active scene's picture (RenderScene: render lists, border, camera and
//   viewport, pass states, passes and fade, whole viewport again), or the loading /
//   no-scene colour
//
// Scenes load and unload on tasks in the resource manager's groups (scene loading,
// preloading, unloading), so a frame never waits for a file. Switching scenes and
// setting the control handler may happen on any thread and take effect at the next
// frame.
//
// The loading overlay and the pause menu are GUI menus (ui/GameUIOverlay.h,
// ui/WorldPauseMenu.h) on the environment's desktop: the overlay fills it behind every
// other menu and holds the screen-text and subtitles menus of the scenes and the pause
// menu. Initialise creates them and waits on a condition until the GUI's update has built
// them, so it must not run on the GUI's update thread. Without a desktop (tools, tests)
// the world runs without them: it writes the overlay's values into their shared block
// all the same, treats the absent menus as ready and never waits for them. Pausing fades
// the pause menu in and opens the in-game menu through the common menu manager;
// resuming fades it out and closes that menu again.
//
// Exit: RequestExit pauses the world, runs the time scale down and the fade up to black,
// releases the scenes and waits for the resource manager to empty; then Frame
// deinitialises the world, and when asked to, leaves the environment's list and deletes
// the world once the environment's walk of its render interfaces is over.
//
// Locks: the world lock guards the scene list, the active and next scene, the exit state
// and the control handler; the debug list has its own lock.

#include "core/events/Listener.h"
#include "core/threading/CriticalSection.h"
#include "toolbox/entities/base/entity/IEntity.h"
#include "toolbox/entities/base/world/LoadingOverlayValues.h"
#include "toolbox/entities/interfaces/ControlInput.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/geometry/Geometry.h"
#include "toolbox/tools/IRenderInterface.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Input::Cursor
{
class SingleAdditiveMemory;
class SingleMemory;
} // namespace Korvane::Input::Cursor

namespace Korvane::Input::Keys
{
class Memory;
}

namespace Korvane::GPU
{
class Device;
}

namespace Korvane::Tasks
{
class PriorityGroup;
class Task;
} // namespace Korvane::Tasks

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Skein::Surfaces
{
class Desktop;
class Surface;
} // namespace Skein::Surfaces

namespace Toolbox::Entities::Interfaces
{
class ControlInput;
class IViewpoint;
class ISteeredViewpoint;
} // namespace Toolbox::Entities::Interfaces

namespace Toolbox::Entities::Base
{

namespace UI
{
class GameUIOverlay;
class WorldPauseMenu;
} // namespace UI

class IDebugElement;
class RenderContext;
class ResourceMan;
class Scene;

class World
{
public:
    using FrameInfo = Interfaces::FrameInfo;
    using ControlInput = Interfaces::ControlInput;
    using IViewpoint = Interfaces::IViewpoint;

    // What the environment draws each frame: the world's frame, and its part in closing.
    class Rendering : public Tools::IRenderInterface
    {
    public:
        explicit Rendering(World& world) : world(world) {}
        // The world's UpdateFrame, before the device is taken.
        void Update() override;
        // The world's DrawFrame.
        void Render() override;
        // RequestExit(true); ready once the world is deinitialised.
        bool ReadyToClose() override;
        // The world's IsStill; while still, its sounds are updated every
        // StillSoundPeriod milliseconds.
        bool IsStill() override;
        int GetStillUpdatePeriod() override;

    private:
        World& world;
    };

    // Turns the frame's input into actions (the player control); it takes over from the
    // previous handler at the frame after SetControlHandler.
    class IControlHandler
    {
    public:
        virtual ~IControlHandler() = default;
        virtual void Update(FrameInfo* frameInfo) = 0;
        virtual void Detach(World* world) = 0;
    };

    static constexpr const char16_t* SoundGroupsFile = u"./data/settings/WorldSoundGroups.xml";
    // The entity type of the world's sound groups in SoundGroupsFile.
    static constexpr const char16_t* SoundGroupsType = u"SoundGroups";
    static constexpr std::uint32_t NoSceneColour = 0xFF683A5E;
    static constexpr float MaximumFrameTime = 0.1f;
    static constexpr int StillSoundPeriod = 50;
    static constexpr std::uint16_t PauseKey = 0x1B; // Escape
    static constexpr float PausedFade = 0.8f;
    static constexpr float DefaultFieldOfView = 2.042035f;
    static constexpr float DefaultNear = 1.0f;
    static constexpr float DefaultFar = 2500.0f;

    // Scene files are read through `files` (the root's file manager when null).
    explicit World(Korvane::Core::VirtualFileMan* files = nullptr);
    virtual ~World();

    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // 0
    virtual void Initialise();
    virtual void CreateResourceMan();
    virtual void CreateOverlay();
    virtual void CreatePauseMenu();
    // Whether the pause menu's layout is in the world's files.
    bool HasPauseMenuLayout();
    virtual void CreateSubsystems();
    // Reads the first SoundGroupsType entity of SoundGroupsFile (created by type name
    // through the factory registry) into the world's own groups and makes them the
    // world's sound groups.
    void ReadWorldSoundGroups();
    virtual void BeforeInitialise() {}      // 5
    virtual void AfterCreateSubsystems() {} // 6
    virtual void WaitForMenus();
    virtual void WaitForMenusReady();
    virtual void AfterInitialise() {} // 9
    virtual void RegisterRendering(); // 10
    virtual void Deinitialise();
    virtual void CloseOverlay();
    virtual void ClosePauseMenu();
    virtual void DeinitialiseInternal();
    virtual void BeforeMenusClose() {} // 15
    virtual void AfterMenusClose() {}  // 16
    virtual void RefreshGraphicsSettings();
    virtual void ApplyGraphicsSettings();
    virtual void RequestExit(bool deleteWhenFinished);
    virtual bool IsFinished(); // 20
    virtual bool IsDeinitialised();
    virtual ResourceMan* GetResourceMan();
    // The overlay's GUI surface, where the world's other menus are built; null while no
    // overlay has been built.
    virtual Skein::Surfaces::Surface* GetOverlayDesktop();
    virtual void OnHook24() {}
    virtual void OnDeviceEvent(bool) {} // 25
    virtual void SetPaused(bool paused);
    virtual void SetCursorFree(bool free);
    virtual void SetPauseAllowed(bool allowed);
    virtual Scene* NewScene(std::u16string_view path);
    virtual void AcquireScene(Scene* scene, bool preload); // 30
    virtual Scene* GetScene(std::u16string_view path, bool preload);
    virtual Scene* LoadScene(std::u16string_view path, bool preload, bool alwaysNew);
    virtual Scene* LoadNewScene(std::u16string_view path, bool preload);
    virtual void ReleaseScene(Scene* scene);
    virtual void ClearNextScene();
    virtual void SwitchToScene(Scene* scene);
    virtual void OnViewpointChanged() {} // 37
    virtual void SetViewpoint(IViewpoint* viewpoint);
    virtual IViewpoint* GetViewpoint();
    virtual void OnHook40() {} // 40
    virtual void OnHook41() {}
    virtual void SetControlHandler(IControlHandler* handler);
    virtual void RunDebugElements();
    // UpdateFrame, then DrawFrame (for a caller that holds the device bracket throughout).
    virtual void Frame();
    virtual void UpdateResources(FrameInfo* frameInfo); // 45
    virtual void PrepareFrame(FrameInfo* frameInfo);
    virtual void ReadInput(ControlInput* controlInput);
    virtual void ComputeFrameTime(FrameInfo* frameInfo);
    virtual void UpdatePause(FrameInfo* frameInfo);
    virtual void UpdateFade(FrameInfo* frameInfo); // 50
    virtual void FrameMain(FrameInfo* frameInfo);
    virtual void UpdateExit(FrameInfo* frameInfo);
    virtual void ApplySceneSwitch(FrameInfo* frameInfo);
    virtual void UpdateControlHandler(FrameInfo* frameInfo);
    virtual void UpdateOverlay(FrameInfo* frameInfo); // 55
    virtual void RenderLoading(FrameInfo* frameInfo);
    virtual void RenderNoScene(FrameInfo* frameInfo);
    // The steps of PrepareSceneRender .. RestoreViewport, in that order.
    virtual void RenderScene(FrameInfo* frameInfo);
    virtual void AfterRenderScene(FrameInfo*) {}   // 59
    virtual void RenderFade(FrameInfo* frameInfo); // 60
    virtual float GetLoadingProgress();
    virtual void RaisePendingResourceError();
    virtual void AddDebugElement(IDebugElement* element);
    virtual void RemoveDebugElement(IDebugElement* element);
    virtual IEntity* FindEntity(const OptionalWString& name); // 65
    virtual void OnGraphicsEvent(Korvane::Events::Event* event,
                                 Korvane::Collections::KeyValues* payload);

    // The texture settings of a quality level: false for a level the table does not
    // know (the settings stay as they are).
    struct TextureQuality
    {
        std::int32_t sizeBias;
        std::int32_t minimumSize;
        std::int32_t filter;
        std::int32_t anisotropy;
    };
    static bool LookUpTextureQuality(std::int32_t level, TextureQuality& quality);
    // The quality levels a device with the given largest anisotropy can tell apart,
    // lowest first: level 1 differs from 0 only by its anisotropy (8 against 4), so it is
    // offered only where the device goes beyond 4; a software rasteriser offers none.
    static std::vector<std::int32_t> TextureQualityLevels(std::uint32_t maxAnisotropy);
    // The level a chosen one comes to on such a device: the best offered level at or
    // below it (a level the table does not know stays as it is).
    static std::int32_t OfferedTextureQuality(std::int32_t level, std::uint32_t maxAnisotropy);
    // The viewport of a picture of `aspect` (0: fill) in a back buffer of the given size,
    // centred and inset by the border.
    static Interfaces::ViewportRectangle
    FitViewport(std::int32_t backWidth, std::int32_t backHeight, float aspect, std::int32_t border);

    Korvane::Core::VirtualFileMan* GetFiles() const { return files; }
    // Load and unload tasks queued and not yet finished.
    std::int32_t GetPendingSceneTasks() const { return pendingSceneTasks.load(); }
    // A task's end (the scene tasks call it).
    void SceneTaskFinished();
    // Wakes WaitForMenusReady when a menu reports that it is built.
    void NotifyMenuStateChanged();

    // State queries (the frame task and tests).
    Korvane::Threads::CriticalSection& GetLock() { return lock; }
    Scene* GetActiveScene();
    Scene* GetNextScene();
    std::vector<Scene*> GetScenes();
    // The scene of that path in the list, without taking a reference.
    Scene* FindScene(std::u16string_view path);
    bool IsPaused() const { return paused; }
    // Whether the world's picture stays as it is until something from outside changes
    // it: paused with its time stopped and its fade at rest, the scene drawn and every
    // resource loaded, no scene switch, exit or scene task under way.
    virtual bool IsStill();
    // Whether a sound player is active in the world's resource manager.
    bool HasActiveSound();
    bool IsExiting() const { return exiting; }
    bool IsLoading() const { return loading; }
    bool HasNoScenes() const { return noScenes; }
    bool IsCursorFreeThisFrame() const { return cursorFreeThisFrame; }
    // Whether the system cursor is captured (re-centred each frame), for the graphical
    // layer.
    bool IsCursorCaptured() const { return cursorCaptured.load(); }
    float GetTimeScale() const { return timeScale; }
    float GetFadeAmount() const { return fadeAmount; }
    float GetFadeTarget() const { return fadeTarget; }
    Interfaces::ViewportRectangle GetViewport() const { return viewport; }
    void SetAspectOverride(float aspect) { aspectOverride = aspect; }
    std::uint32_t GetBorderColour() const { return borderColour; }
    void SetBorderColour(std::uint32_t colour) { borderColour = colour; }
    void SetDefaultBackground(std::uint32_t colour) { defaultBackground = colour; }
    void SetLoadingColour(std::uint32_t colour) { loadingColour = colour; }
    std::uint32_t GetLoadingColour() const { return loadingColour; }
    void SetShowLoadingBar(bool show) { showLoadingBar = show; }
    void SetShowPreloadBar(bool show) { showPreloadBar = show; }
    LoadingOverlayValues& GetOverlayValues() { return overlayValues; }
    Rendering& GetRendering() { return rendering; }
    // The sound groups entity that scenes' master lists fall back on (the world's own
    // groups once read, or groups set from outside); null for none. Any thread.
    void SetSoundGroups(IEntity* groups) { soundGroups.store(groups); }
    IEntity* GetSoundGroups() const { return soundGroups.load(); }
    // The last frame's picture parameters (for tests and debug panels).
    const Matrix4& GetLastProjection() const { return lastProjection; }
    const Matrix4& GetLastView() const { return lastView; }

protected:
    // The environment's last frame duration in milliseconds (0 without an environment).
    virtual std::uint32_t GetLastFrameDuration();
    // Puts the system cursor at the centre of the screen; called only while the cursor
    // is captured and the game window has the focus.
    virtual void CentreCursor();
    // Whether the game window has the input focus (a window elsewhere keeps its mouse).
    virtual bool HasWindowFocus();
    // The desktop the overlay is built on: the environment's (null without one).
    virtual Skein::Surfaces::Desktop* GetGuiDesktop();
    // The seams of the overlay and the pause menu: an absent menu counts as built, and
    // never asks for a resume.
    virtual bool IsOverlayBuilt();
    virtual bool ArePauseMenusBuilt();
    virtual bool TakeResumeRequest();
    // Opens or closes the in-game menu through the environment's common menu manager.
    virtual void OpenInGameMenu();
    virtual void CloseInGameMenu();
    // Tells the graphical layer and the environment whether the cursor is captured.
    virtual void SetCursorCaptured(bool captured);
    // Hands a scene's load or unload task (owned by the receiver) to the root's task
    // manager, in `group` when there is one. A world that runs its scene tasks itself
    // (the scene fuzz target, on one thread) takes them here instead.
    virtual void QueueSceneTask(Korvane::Tasks::Task* task, Korvane::Tasks::PriorityGroup* group);
    // The frame's part without the device: everything up to and including the active
    // scene's update; it decides what DrawFrame draws. A finished world only marks the
    // frame for FinishFrame.
    virtual void UpdateFrame();
    // The frame's drawing, under the device lock: the picture UpdateFrame chose (nothing
    // without an UpdateFrame since the last DrawFrame).
    virtual void DrawFrame();
    // A finished world's frame: deinitialises it, and deletes it when asked to (after the
    // environment's walk when there is an environment).
    void FinishFrame();
    // The active scene's update: the back buffer's size, the viewpoint (and the dolly
    // camera), the frame's scaled time, visibility, viewport and viewpoint, then the
    // scene's Update (triggers, entity updates).
    virtual void UpdateScene(FrameInfo* frameInfo);
    // RenderScene's steps. The scene's PrepareRender (render lists), and the viewpoint
    // change it reports.
    void PrepareSceneRender(FrameInfo* frameInfo);
    // The whole target in the border colour.
    void ClearBorder();
    // Steers the dolly camera, fits the viewport to the viewpoint's aspect and border,
    // clears it in the scene's background, and sets the camera's transforms on the device
    // and into `context`.
    void SetUpCamera(FrameInfo* frameInfo, RenderContext& context);
    // The render states the passes start from.
    void SetPassStates();
    // The scene's main passes, a depth clear, the post pass, AfterRender, the fade and
    // AfterRenderScene.
    void RenderPasses(FrameInfo* frameInfo, RenderContext& context);
    // The viewport back to the whole back buffer.
    void RestoreViewport();
    // The device the passes draw with (null without a graphical manager).
    Korvane::GPU::Device* GetDevice();
    void GetBackBufferSize(std::int32_t& width, std::int32_t& height);

    Korvane::Core::VirtualFileMan* files;
    std::atomic<std::int32_t> pendingSceneTasks{0};
    // What WaitForMenusReady waits on. The menus' load callbacks hold it too, so a menu
    // that finishes loading after the world is gone signals nobody harmlessly.
    struct MenuSignal
    {
        std::mutex lock;
        std::condition_variable changed;
        void Notify();
    };
    std::shared_ptr<MenuSignal> menuSignal = std::make_shared<MenuSignal>();
    bool deletionScheduled = false;

    // Settings and state (the defaults are set here).
    bool showLoadingBar = true;
    bool showPreloadBar = false;
    bool pauseAllowed = true;
    bool paused = false;
    bool resumeToFullSpeed = false;
    bool cursorFree = false;
    bool cursorFreeThisFrame = false;
    std::atomic<bool> cursorCaptured{false};
    bool exiting = false;
    bool deleteWhenFinished = false;
    bool finished = false;
    std::atomic<bool> deinitialised{false};
    std::int32_t resourcesAtExit = 0;
    bool loading = true;
    bool noScenes = true;
    float timeScale = 1.0f;
    float fadeAmount = 0.0f;
    float fadeTarget = 0.0f;
    Scene* activeScene = nullptr;
    Scene* nextScene = nullptr;
    bool switchPending = false;
    std::vector<Scene*> scenes;
    IViewpoint* viewpoint = nullptr;
    Interfaces::ISteeredViewpoint* dollyCamera = nullptr;
    bool viewpointChanged = true;
    Interfaces::ViewportRectangle viewport{-1, -1, -1, -1};
    float aspectOverride = 0.0f;
    std::uint32_t borderColour = 0xFF000000;
    std::uint32_t defaultBackground = 0xFF000000;
    std::uint32_t loadingColour = 0xFF000000;

    std::unique_ptr<Korvane::Input::Cursor::SingleAdditiveMemory> cursorNode;
    std::unique_ptr<Korvane::Input::Cursor::SingleMemory> singleValueNode;
    std::unique_ptr<Korvane::Input::Keys::Memory> firstKeyNode;
    std::unique_ptr<Korvane::Input::Keys::Memory> secondKeyNode;

    IControlHandler* controlHandler = nullptr;
    IControlHandler* requestedControlHandler = nullptr;

    Korvane::Threads::CriticalSection debugLock;
    // Removed elements leave an empty entry that the next run drops.
    std::vector<IDebugElement*> debugElements;

    std::unique_ptr<ResourceMan> resourceMan;
    // The world's own sound groups (SoundGroupsFile), which master lists fall back on;
    // none when the file does not exist.
    std::unique_ptr<IEntity> worldSoundGroups;
    std::atomic<IEntity*> soundGroups{nullptr};
    LoadingOverlayValues overlayValues;
    // The world's menus. They delete themselves once closed: the world asks them to close
    // and forgets them. A game's world may create its own pause menu in CreatePauseMenu
    // and keep it here.
    UI::GameUIOverlay* overlay = nullptr;
    UI::WorldPauseMenu* pauseMenu = nullptr;
    Rendering rendering{*this};
    bool renderingRegistered = false;
    Korvane::Events::SmartTypeListener<World> deviceListener{this, &World::OnGraphicsEvent};
    Korvane::Threads::CriticalSection lock;

    Matrix4 lastProjection = Matrix4::Identity();
    Matrix4 lastView = Matrix4::Identity();

    // What UpdateFrame chose for DrawFrame, and the frame's values between the two.
    enum class FramePicture
    {
        None,
        Finished,
        NoScene,
        Loading,
        Scene
    };
    FramePicture picture = FramePicture::None;
    Interfaces::ControlInput frameInput;
    FrameInfo frame;
    std::int32_t backWidth = 0;
    std::int32_t backHeight = 0;
};

} // namespace Toolbox::Entities::Base
