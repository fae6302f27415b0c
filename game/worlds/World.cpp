/*
 * Extends the framework world with the game's pause menu, its first scene and the way back to the
 * menu. UpdatePause turns a main-menu request from the pause menu into an unpaused, unpausable
 * state with a fade target of 1. FrameMain then waits for the fade to reach 1 before it switches
 * to a kitchen scene. Each change of the active scene is noticed in ApplySceneSwitch, and
 * FrameMain hands that scene's characters to the developer panel only once the scene has loaded.
 */
#include "game/worlds/World.h"

#include "game/tasks/profiles/CorvelleExtension.h"
#include "game/worlds/MenuManager.h"
#include "game/worlds/ProfileFlags.h"
#include "game/worlds/Scene.h"
#include "game/worlds/debug/ControlDebug.h"
#include "game/worlds/ui/WorldPauseMenu.h"
#include "toolbox/entities/base/world/Scene.h"

namespace Corvel::Worlds
{

World::World(Korvane::Core::VirtualFileMan* files) : Toolbox::Entities::Base::World(files) {}

World::~World()
{
    if (controlDebug)
        RemoveDebugElement(controlDebug.get());
    // The menu manager is told about this world through its framework type.
    MenuManager::ForgetWorld(static_cast<Toolbox::Entities::Base::World*>(this));
}

void World::CreatePauseMenu()
{
    // Only one pause menu is made, none without a layout for it, and none when no overlay desktop
    // exists.
    if (pauseMenu || !HasPauseMenuLayout())
        return;
    if (Skein::Surfaces::Surface* carrier = GetOverlayDesktop())
    {
        // The callback captures a copy of menuSignal, not this world.
        gamePauseMenu =
            new UI::WorldPauseMenu(carrier, [signal = menuSignal] { signal->Notify(); });
        // Both pointers name one object: the base keeps it as its own type, and gamePauseMenu
        // reaches the game's TakeMainMenuRequest.
        pauseMenu = gamePauseMenu;
    }
}

void World::ClosePauseMenu()
{
    // Cleared before the base closes the menu, so TakeMainMenuRequest stops reading it from then
    // on.
    gamePauseMenu = nullptr;
    Toolbox::Entities::Base::World::ClosePauseMenu();
}

void World::AfterCreateSubsystems()
{
    controlDebug = std::make_unique<Debug::ControlDebug>();
    AddDebugElement(controlDebug.get());
}

void World::BeforeMenusClose()
{
    if (!controlDebug)
        return;
    RemoveDebugElement(controlDebug.get());
    // Unregistered before it is deleted so the world keeps no pointer to a freed element; the
    // destructor checks controlDebug again, so this happens only once.
    controlDebug.reset();
}

void World::AfterInitialise()
{
    Start();
}

void World::Start()
{
    SetBorderColour(GameBorderColour);
    SetDefaultBackground(GameDefaultBackground);
    SetLoadingColour(GameLoadingColour);
    // A return left pending from earlier is dropped, so the new start is not followed by a kitchen
    // switch.
    returningToMenu = false;
    Scene* logo = GetScene(MenuManager::LogoScene, false);
    SwitchToScene(logo);
    ReleaseScene(logo);
}

World::Scene* World::NewScene(std::u16string_view path)
{
    return new Worlds::Scene(path, this);
}

void World::ApplySceneSwitch(FrameInfo* frameInfo)
{
    // The scene is remembered before the base applies any pending switch, to tell whether the
    // switch changed it.
    Scene* before = activeScene;
    Toolbox::Entities::Base::World::ApplySceneSwitch(frameInfo);
    if (activeScene != before)
    {
        sceneToInspect = activeScene;
        // The hand-over waits for FrameMain, because the new scene may still be loading.
        inspectionPending = true;
    }
}

void World::UpdatePause(FrameInfo* frameInfo)
{
    // TakeMainMenuRequest clears the request, so each press acts once.
    if (TakeMainMenuRequest())
    {
        SetPaused(false);
        SetPauseAllowed(false);
        returningToMenu = true;
    }
    Toolbox::Entities::Base::World::UpdatePause(frameInfo);
    // Set again after the base step on every frame until the kitchen switch happens.
    if (returningToMenu)
        fadeTarget = 1.0f;
}

void World::FrameMain(FrameInfo* frameInfo)
{
    // The comparison is exact: the switch waits until fadeAmount equals 1.0, not merely nears it.
    if (returningToMenu && fadeAmount == 1.0f)
    {
        Scene* kitchen =
            GetScene(IsFinishedGame() ? MenuManager::NightScene : MenuManager::DayScene, false);
        SwitchToScene(kitchen);
        ReleaseScene(kitchen);
        returningToMenu = false;
    }
    // With no active scene the hand-over happens at once, with an empty list.
    if (inspectionPending && (!sceneToInspect || sceneToInspect->IsLoaded()))
    {
        inspectionPending = false;
        std::vector<IEntity*> characters;
        if (sceneToInspect)
            sceneToInspect->FindByType(characters, u"ControlledCharacter");
        CurrentSceneChanged(sceneToInspect, characters);
    }
    Toolbox::Entities::Base::World::FrameMain(frameInfo);
}

bool World::TakeMainMenuRequest()
{
    return gamePauseMenu && gamePauseMenu->TakeMainMenuRequest();
}

bool World::IsFinishedGame()
{
    Tasks::Profiles::CorvelleExtension* extension = ProfileFlags::Current();
    return extension && extension->hasFinishedGame;
}

void World::CurrentSceneChanged(Scene*, const std::vector<IEntity*>& characters)
{
    controlledCharacters = characters;
    if (controlDebug)
        controlDebug->ChangedWorld(characters);
}

} // namespace Corvel::Worlds
