#pragma once
// The game's world: the framework's world with the game's first scene, colours and way
// back from the game to the main menu.
//
// Start (after the world's subsystems and menus exist): the border and loading colours
// become the game's dark brown-grey, the default background its ochre, and the studio
// logo becomes the current scene; from there the scenes' menu managers lead on.
//
// Return to the main menu: when the pause menu's "ButtonMainMenu" was pressed, the
// input step resumes, forbids the pause key and fades the world to black; once the fade
// has reached exactly 1.0 the per-frame step makes the night kitchen current when the
// profile says the story was finished, else the day kitchen.
//
// The developer panel of the controlled characters gets the current scene's
// "ControlledCharacter" entities whenever the current scene changes (once that scene has
// loaded, so that its entities exist).

#include "toolbox/entities/base/world/World.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Corvel::Worlds
{

namespace Debug
{
class ControlDebug;
}

namespace UI
{
class WorldPauseMenu;
}

class World : public Toolbox::Entities::Base::World
{
public:
    using Scene = Toolbox::Entities::Base::Scene;
    using IEntity = Toolbox::Entities::Base::IEntity;

    static constexpr std::uint32_t GameBorderColour = 0xFF211917;
    static constexpr std::uint32_t GameDefaultBackground = 0xFF766739;
    static constexpr std::uint32_t GameLoadingColour = 0xFF211917;

    explicit World(Korvane::Core::VirtualFileMan* files = nullptr);
    ~World() override;

    // The world's start: colours, and the logo as the current scene.
    virtual void Start();
    // The game's pause menu (with "ButtonMainMenu") in place of the framework's.
    void CreatePauseMenu() override;
    void ClosePauseMenu() override;
    // Creates the developer panel of the controlled characters and registers it as a
    // debug element (it shows only in developer mode).
    void AfterCreateSubsystems() override;
    void AfterInitialise() override;
    // Unregisters and deletes the developer panel.
    void BeforeMenusClose() override;
    Scene* NewScene(std::u16string_view path) override;
    void ApplySceneSwitch(FrameInfo* frameInfo) override;

    bool IsReturningToMenu() const { return returningToMenu; }
    // The controlled characters last handed to the developer panel.
    const std::vector<IEntity*>& GetControlledCharacters() const { return controlledCharacters; }
    Debug::ControlDebug* GetControlDebug() const { return controlDebug.get(); }

protected:
    // The input step: the pause menu's main-menu request, then the base's step.
    void UpdatePause(FrameInfo* frameInfo) override;
    // The per-frame step: the return to the main menu once the fade is complete, and
    // the developer panel's characters once the current scene has loaded; then the base.
    void FrameMain(FrameInfo* frameInfo) override;
    // Reads and clears the pause menu's main-menu request; false without a pause menu.
    virtual bool TakeMainMenuRequest();
    // The profile's "FinishedGame" flag; false without profiles.
    virtual bool IsFinishedGame();
    // The current scene changed and has loaded: `characters` are its controlled
    // characters, for the developer panel.
    virtual void CurrentSceneChanged(Scene* scene, const std::vector<IEntity*>& characters);

    bool returningToMenu = false;
    // The current scene whose characters are still to be handed over (it may be
    // loading), and whether a hand-over is pending.
    Scene* sceneToInspect = nullptr;
    bool inspectionPending = false;
    std::vector<IEntity*> controlledCharacters;
    std::unique_ptr<Debug::ControlDebug> controlDebug;
    // The pause menu as the game's class (the base keeps it as the framework's).
    UI::WorldPauseMenu* gamePauseMenu = nullptr;
};

} // namespace Corvel::Worlds
