/*
 * Runs one scene's flow from the world's frame task. Events only set the mode or introEnded, and
 * Update acts on them in the next frame. Update runs FirstUpdate once, then the handler of its
 * type. Scene handles are raw references that SwitchTo and Drop release and null, so
 * UnloadResources releases only what is still held. The game scene kept for the night kitchen
 * lives in file-level state under one lock, so managers of different scenes can hand it over.
 */
#include "game/worlds/MenuManager.h"

#include "core/strings/String.h"
#include "game/entities/EffectSupport.h"
#include "game/tasks/profiles/CorvelleExtension.h"
#include "game/worlds/MainMenu.h"
#include "game/worlds/MainMenuState.h"
#include "game/worlds/ProfileFlags.h"
#include "io/XmlNode.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/resources/Animation.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/interfaces/ControlInput.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"

#include <mutex>

namespace Corvel::Worlds
{

namespace
{

// Registers the class under the "MenuManager" type name that IsType also answers to.
Toolbox::Entities::Base::Technical::EntityFactory<MenuManager> factory(u"MenuManager");

// The game scene left for the night kitchen; see the class comment. It belongs to the
// world that kept it: another world never releases it, and the keeping world forgets it
// when it goes (its own teardown frees its scenes).
Toolbox::Entities::Base::Scene* previousGameScene = nullptr;
// Only ever compared by address, so ForgetWorld can match a world that is going away.
const void* previousGameSceneWorld = nullptr;
// Managers of several scenes reach it from their tasks: it is taken and cleared under
// this lock before it is released, so a scene whose unload reaches a manager that drops
// it again is never released twice.
std::mutex previousGameSceneLock;

// The handle is cleared whatever the owner, but the scene is released only by the world that kept
// it. The release happens outside the lock, after the globals are empty, so a nested drop during
// the unload finds nothing left.
void DropPreviousGameScene(Toolbox::Entities::Base::World* owner)
{
    Toolbox::Entities::Base::Scene* scene = nullptr;
    {
        std::lock_guard<std::mutex> guard(previousGameSceneLock);
        if (owner && owner == previousGameSceneWorld)
            scene = previousGameScene;
        previousGameScene = nullptr;
        previousGameSceneWorld = nullptr;
    }
    if (scene)
        owner->ReleaseScene(scene);
}

// Overwrites without releasing, so callers drop the old scene first, as UpdateIngame does.
void KeepPreviousGameScene(Toolbox::Entities::Base::World* owner, Toolbox::Entities::Base::Scene* scene)
{
    std::lock_guard<std::mutex> guard(previousGameSceneLock);
    previousGameScene = scene;
    previousGameSceneWorld = owner;
}

} // namespace

// Example: entry 2 gives "Bread". Entry 7 or -1 falls back to "Start".
const char16_t* MenuManager::ChapterOfEntry(int entry)
{
    static const char16_t* const chapters[] = {u"Start", u"Clock", u"Bread", u"Soup", u"Cigarette"};
    if (entry < 0 || entry >= int(std::size(chapters)))
        return chapters[0];
    return chapters[entry];
}

MenuManager::MenuManager() = default;
MenuManager::~MenuManager() = default;

MenuManager::Scene* MenuManager::GetPreviousGameScene()
{
    std::lock_guard<std::mutex> guard(previousGameSceneLock);
    return previousGameScene;
}

// Clears without releasing, because the world's own teardown frees the scene. A null or different
// world leaves the handle alone.
void MenuManager::ForgetWorld(const void* world)
{
    std::lock_guard<std::mutex> guard(previousGameSceneLock);
    if (world && world == previousGameSceneWorld)
    {
        previousGameScene = nullptr;
        previousGameSceneWorld = nullptr;
    }
}

bool MenuManager::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                              KeyValues* values)
{
    // The table is built once. An event it does not know goes to the base entity, and the result
    // tells whether either one handled it.
    static const Toolbox::Entities::Base::EventTable<MenuManager> table{
        {"Preload", &MenuManager::OnPreload},
        {"Exit", &MenuManager::OnExit},
        {"EndIntro", &MenuManager::OnEndIntro}};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

// Only records the request. UpdateIngame acts on it in the next frame of an "ingame" manager.
void MenuManager::OnPreload(FrameInfo*, IEntity*, KeyValues*)
{
    mode = PreloadRequested;
}

void MenuManager::OnExit(FrameInfo*, IEntity*, KeyValues*)
{
    mode = ExitRequested;
}

void MenuManager::OnEndIntro(FrameInfo*, IEntity*, KeyValues*)
{
    // UpdateStartup switches to the kitchen on the first frame after this.
    introEnded = true;
}

void MenuManager::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    // Without the child element, typeName stays empty and the type becomes Unknown, which
    // FirstUpdate reports as a missing element.
    XmlNode* own = Toolbox::Entities::Common::EntityValues::FindChild(element, u"MenuManager");
    hasElement = own != nullptr;
    if (own)
    {
        auto text = [own](const char16_t* name)
        {
            const std::u16string* value = own->GetAttribute(name);
            // A missing attribute reads as an empty string.
            return value ? *value : std::u16string();
        };
        typeName = text(u"type");
        cameraName = text(u"camName");
        cameraAnimationPath = text(u"camAni");
    }
    if (typeName == u"startup")
        type = Type::Startup;
    else if (typeName == u"main")
        type = Type::Main;
    else if (typeName == u"mainNight")
        type = Type::Night;
    else if (typeName == u"ingame")
        type = Type::Ingame;
    else
        type = Type::Unknown;
    // Ingame and Unknown managers keep the timer at 0.
    if (type == Type::Startup)
        timer = StartupTimer;
    else if (type == Type::Main || type == Type::Night)
        timer = MainTimer;
}

void MenuManager::LoadResources(LoadingInterface* loading)
{
    if (!loading)
        return;
    // Kept for UnloadResources, whose loading interface may have no world.
    world = loading->GetWorld();
    if (type != Type::Main && type != Type::Night)
        return;
    // Requested only once, and only for a nonempty path.
    if (!cameraAnimationPath.empty() && !cameraAnimation && loading->resourceMan)
        cameraAnimation =
            loading->resourceMan->GetAnimation(cameraAnimationPath, loading->backgroundLoad);
}

void MenuManager::Initialise(LoadingInterface* loading)
{
    if (loading && loading->GetWorld())
        world = loading->GetWorld();
    // The state is created once, even if Initialise runs again.
    if ((type == Type::Main || type == Type::Night) && !menuState)
    {
        menuState = std::make_shared<MainMenuState>();
        OpenMenu(world, type == Type::Night, menuState);
    }
}

void MenuManager::UnloadResources(LoadingInterface* loading)
{
    // Falls back to the world remembered from loading or from the last update.
    World* owner = loading && loading->GetWorld() ? loading->GetWorld() : world;
    if (owner)
    {
        // Covers a manager unloaded before it switched. SwitchTo and Drop have already nulled
        // anything they released.
        Drop(owner, nextScene);
        Drop(owner, dayScene);
        DropPreviousGameScene(owner);
    }
    if (cameraAnimation)
    {
        cameraAnimation->Release();
        cameraAnimation = nullptr;
    }
    if (menuState)
    {
        // The menu closes itself on its next timed update. Resetting drops only this side's share
        // of the state, which the menu still holds.
        menuState->RequestClose();
        menuState.reset();
    }
}

void MenuManager::Update(FrameInfo* frameInfo)
{
    // A frame without a world does nothing, and the first update waits for a frame that has one.
    World* owner = frameInfo ? frameInfo->GetWorld() : nullptr;
    if (!owner)
        return;
    world = owner;
    if (!started)
    {
        started = true;
        FirstUpdate(owner);
    }
    // Once the fresh game scene has loaded, the resources it shares with the kept one are
    // referenced again, so the kept one can go.
    if (previousGameScene && nextScene && nextScene->IsLoaded())
        DropPreviousGameScene(owner);
    switch (type)
    {
    case Type::Startup:
        UpdateStartup(frameInfo, owner);
        break;
    case Type::Main:
    case Type::Night:
        UpdateMain(frameInfo, owner, frameInfo->GetFrameTimeMs());
        break;
    case Type::Ingame:
        UpdateIngame(owner, frameInfo->GetScene());
        break;
    case Type::Unknown:
        break;
    }
}

void MenuManager::FirstUpdate(World* owner)
{
    switch (type)
    {
    case Type::Startup:
        // A profile that has finished the game starts at the night kitchen instead of the day one.
        nextScene = owner->GetScene(IsFinishedGame() ? NightScene : DayScene, true);
        break;
    case Type::Main:
    case Type::Night:
        nextScene = owner->LoadNewScene(GameScene, true);
        // The night menu leads back to the day, so that scene is loaded as well as the game.
        if (type == Type::Night)
            dayScene = owner->GetScene(DayScene, true);
        break;
    case Type::Ingame:
        owner->SetPauseAllowed(true);
        // The game allows pausing and skips the menu-mode setup below.
        return;
    case Type::Unknown:
        // After the report, an unknown manager still gets the shared setup below.
        EffectSupport::Report(*this, hasElement ? u"unknown menu manager type \u00AB" + typeName +
                                                      u"\u00BB"
                                                : u"no \u00ABMenuManager\u00BB element");
        break;
    }
    owner->SetPauseAllowed(false);
    SetMenuMode(owner, true);
    ShowCommonMenus(true);
}

void MenuManager::UpdateStartup(FrameInfo* frameInfo, World* owner)
{
    Toolbox::Entities::Interfaces::ControlInput* input = frameInfo->GetControlInput();
    // Any key pressed this frame sends "End" to the logo's "logoEvents". The switch itself waits
    // for introEnded.
    if (input && !input->firstKeys.empty())
        Send(frameInfo, u"logoEvents", "Fire", u"Name: End");
    // SwitchTo nulls nextScene, so later frames switch nothing.
    if (introEnded)
        SwitchTo(owner, nextScene, false);
}

void MenuManager::UpdateMain(FrameInfo* frameInfo, World* owner, std::int32_t milliseconds)
{
    bool night = type == Type::Night;
    // The day timer starts at 1000 and falls by the frame time. Below 0, after about 1 second, the
    // day menu shows; below -9000 the camera starts.
    timer -= milliseconds;
    if (leaving)
    {
        // This second subtraction gives the double speed. Example: at 16 ms frames the 3000 falls
        // by 32 a frame and runs out after about 1.5 seconds.
        timer -= milliseconds;
        // After a switch, nothing more is done in this scene.
        if (timer >= 0 || switched)
            return;
        if (night)
        {
            // A day scene that is missing (dropped or never obtained) is loaded now; the
            // switch waits for it.
            if (!dayScene)
            {
                dayScene = owner->GetScene(DayScene, true);
                lateSwitch = true;
            }
            // With no late load the scene is switched to at once. After a late load, SwitchTo
            // returns false each frame until the scene has loaded.
            switched = SwitchTo(owner, dayScene, lateSwitch);
        }
        else
        {
            if (!nextScene)
            {
                nextScene = owner->LoadNewScene(GameScene, true);
                lateSwitch = true;
            }
            switched = SwitchTo(owner, nextScene, lateSwitch);
            // The day leaves for a fresh game, so any kept previous game scene is released now.
            if (switched)
                DropPreviousGameScene(owner);
        }
        return;
    }
    // Night example: from 1000 the timer must fall below -11000, so the night menu waits about 12
    // seconds.
    if (!menuShown && timer < (night ? NightMenuTimer : 0))
    {
        menuShown = true;
        if (menuState)
            menuState->SetShow(true);
    }
    if (timer < CameraTimer && !cameraStarted)
    {
        // Sent once, the first frame the timer is below -9000.
        Send(frameInfo, cameraName, "SetAnimation", u"Path:" + cameraAnimationPath);
        Send(frameInfo, u"candleSmoke", "Activate", u"Activate: 0");
        cameraStarted = true;
    }
    // Without a state or a choice, this frame's main-menu work ends here.
    std::optional<int> choice = menuState ? menuState->GetChoice() : std::nullopt;
    if (!choice)
        return;
    timer = LeavingTimer;
    // From now on every frame goes to the countdown above, so the choice is acted on only once.
    leaving = true;
    menuState->SetShow(false);
    SetMenuMode(owner, false);
    Send(frameInfo, u"gameFaderOverall", "FadeTo", u"Opacity: 1.0; FadeTime: 1.3");
    ShowCommonMenus(false);
    Tasks::Profiles::CorvelleExtension* extension = GetExtension();
    if (night)
    {
        // Going back to the day clears the finished flag, so the next startup opens the day
        // kitchen.
        if (extension)
            extension->hasFinishedGame = false;
        SaveProfile();
        return;
    }
    if (extension)
    {
        // Both flags change together under the extension lock, because other readers take several
        // flags at once.
        extension->Lock();
        extension->startChapter = std::u16string(ChapterOfEntry(*choice));
        extension->showChapters = true;
        extension->Unlock();
    }
    // Cleared here, after the chapter has been taken from it.
    menuState->ClearChoice();
    Drop(owner, dayScene);
    // The chapter list stays offered from now on, in later runs too.
    SaveProfile();
}

void MenuManager::UpdateIngame(World* owner, Scene* running)
{
    // The night kitchen starts loading, and the finished game is saved before the player exits.
    if (mode == PreloadRequested)
    {
        if (!nextScene)
            nextScene = owner->GetScene(NightScene, true);
        mode = Preloading;
        if (Tasks::Profiles::CorvelleExtension* extension = GetExtension())
            extension->hasFinishedGame = true;
        SaveProfile();
    }
    if (mode != ExitRequested)
        return;
    if (!nextScene)
    {
        // "Exit" before "Preload": what "Preload" would have done, and the switch waits
        // until the night kitchen has loaded.
        nextScene = owner->GetScene(NightScene, true);
        lateSwitch = true;
        if (Tasks::Profiles::CorvelleExtension* extension = GetExtension())
            extension->hasFinishedGame = true;
        SaveProfile();
    }
    // Only a late load waits. A night kitchen loaded by "Preload" is switched to at once.
    if (lateSwitch && !nextScene->IsLoaded())
        return;
    // The running game scene stays referenced until the next fresh one has loaded. It
    // is this manager's own scene (a path lookup could find an older instance).
    if (running && previousGameScene != running)
    {
        DropPreviousGameScene(owner);
        // The reference is taken before the switch, so leaving the scene does not free it.
        // Dropping first keeps at most one kept scene.
        owner->AcquireScene(running, true);
        KeepPreviousGameScene(owner, running);
    }
    SwitchTo(owner, nextScene, false);
    // Back to Idle, so later frames do nothing until a new request.
    mode = Idle;
}

bool MenuManager::SwitchTo(World* owner, Scene*& scene, bool whenLoaded)
{
    // Nothing to switch to, or still loading when asked to wait, so the caller tries again next
    // frame.
    if (!scene || (whenLoaded && !scene->IsLoaded()))
        return false;
    owner->SwitchToScene(scene);
    // The world now holds the scene as current. Nulling the pointer keeps Drop and UnloadResources
    // from releasing this reference again.
    owner->ReleaseScene(scene);
    scene = nullptr;
    return true;
}

void MenuManager::Drop(World* owner, Scene*& scene)
{
    if (!scene)
        return;
    owner->ReleaseScene(scene);
    scene = nullptr;
}

void MenuManager::Send(FrameInfo* frameInfo, std::u16string_view target, std::string_view eventName,
                       std::u16string_view values)
{
    // Queued on the frame's current scene. Without a scene the event is not sent.
    if (Scene* scene = frameInfo->GetScene())
        scene->QueueTriggerNow(this, std::u16string(target), eventName, std::u16string(values));
}

bool MenuManager::IsFinishedGame()
{
    Tasks::Profiles::CorvelleExtension* extension = GetExtension();
    // Without profiles the game counts as unfinished, so startup opens the day kitchen.
    return extension && extension->hasFinishedGame;
}

void MenuManager::OpenMenu(World* owner, bool night, const std::shared_ptr<MainMenuState>& state)
{
    // Without a world the parent is null, and Open falls back to the environment's desktop.
    MainMenu::Open(owner ? owner->GetOverlayDesktop() : nullptr, night, state);
}

void MenuManager::SetMenuMode(World* owner, bool on)
{
    owner->SetCursorFree(on);
}

void MenuManager::ShowCommonMenus(bool show)
{
    Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
    Toolbox::Core::CommonMenuManager* menus =
        environment ? environment->GetCommonMenuManager() : nullptr;
    if (!menus)
        return;
    if (show)
        menus->OpenSettingsMenu();
    else
        menus->CloseSettingsMenu();
}

Tasks::Profiles::CorvelleExtension* MenuManager::GetExtension()
{
    return ProfileFlags::Current();
}

void MenuManager::SaveProfile()
{
    ProfileFlags::Save();
}

bool MenuManager::IsType(std::u16string_view name) const
{
    return name == u"MenuManager" || IEntity::IsType(name);
}

} // namespace Corvel::Worlds
