#pragma once
// The entity every scene of the game holds ("MenuManager") that decides what follows the
// scene: the logo loads the kitchen and switches to it when the intro ends; the day
// kitchen loads a fresh game scene, fades the main menu in and, once a chapter is
// chosen, fades to black and switches to the game; the game loads the night kitchen on
// "Preload" and switches to it on "Exit"; the night kitchen loads a fresh game scene and
// the day kitchen and goes back to the day when "BackToDay" is chosen.
//
//   <Entity type="MenuManager" id="menuManager">
//     <MenuManager type="main" camName="menuCameraRig" camAni="./data/kitchen/….nfobj"/>
//   </Entity>
//
// Types: "startup" (the logo), "main" (the day kitchen), "mainNight" (the night kitchen,
// also a main type), "ingame" (the game). A manager of another type, or without the
// "MenuManager" element, does only the shared first-update behaviour (no pause key,
// menu mode on, the common menus shown) and reports its type once.
//
// Scenes the manager switches to are loaded in the background while the current scene
// runs (preloaded: their entities are activated when they become current). A switch
// whose scene is missing — "Exit" before "Preload" — loads that scene then and switches
// once it has finished loading; the manager never makes a missing scene current.
//
// One scene handle is shared by every manager: the game scene that was left for the
// night kitchen, kept referenced until the next game scene has finished loading, so the
// resources both use stay loaded in between.
//
// Threads: everything runs in the world's frame task, except the main menu, which lives
// on the GUI and meets the manager only through their shared MainMenuState.

#include "toolbox/entities/base/entity/IEntity.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Toolbox::Entities::Base
{
class Animation;
class Scene;
class World;
} // namespace Toolbox::Entities::Base

namespace Corvel::Tasks::Profiles
{
class CorvelleExtension;
}

namespace Corvel::Worlds
{

class MainMenuState;

class MenuManager : public Toolbox::Entities::Base::IEntity
{
public:
    using Scene = Toolbox::Entities::Base::Scene;
    using World = Toolbox::Entities::Base::World;

    static constexpr const char16_t* LogoScene = u"./data/nightfold/Nightfold.xml";
    static constexpr const char16_t* DayScene = u"./data/kitchen/StartupKitchen.xml";
    static constexpr const char16_t* GameScene = u"./data/kitchen/Kitchen.xml";
    static constexpr const char16_t* NightScene = u"./data/kitchen/ClosedownKitchen.xml";
    static constexpr const char16_t* MenuLayout = u"./data/ui/Main Menu.xml";

    // Milliseconds of the timer at the start, by type.
    static constexpr std::int32_t StartupTimer = 11000;
    static constexpr std::int32_t MainTimer = 1000;
    // The countdown after a choice; it runs at double speed (1.5 seconds).
    static constexpr std::int32_t LeavingTimer = 3000;
    // The night menu shows once the timer is below this (12 seconds in).
    static constexpr std::int32_t NightMenuTimer = -11000;
    // The camera animation starts once the timer is below this (10 seconds in).
    static constexpr std::int32_t CameraTimer = -9000;

    enum class Type
    {
        Unknown,
        Startup,
        Main,
        Night,
        Ingame,
    };

    enum Mode : std::int32_t
    {
        Idle = 0,
        PreloadRequested = 1,
        Preloading = 2,
        ExitRequested = 3,
    };

    // The start chapter of each main-menu entry (the thoughts file's "Chapter" names).
    static const char16_t* ChapterOfEntry(int entry);

    MenuManager();
    ~MenuManager() override;

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                     KeyValues* values) override;
    // The common properties, then "MenuManager": "type", "camName", "camAni".
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    // Main types: opens the day or night main menu.
    void Initialise(LoadingInterface* loading) override;
    // Main types: requests the camera animation.
    void LoadResources(LoadingInterface* loading) override;
    // Drops every scene it holds (the shared previous game scene too), releases the
    // camera animation and asks the menu to close.
    void UnloadResources(LoadingInterface* loading) override;
    void Update(FrameInfo* frameInfo) override;
    bool IsType(std::u16string_view typeName) const override;

    // "Preload", "Exit", "EndIntro".
    virtual void OnPreload(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    virtual void OnExit(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    virtual void OnEndIntro(FrameInfo* frameInfo, IEntity* source, KeyValues* values);

    Type GetType() const { return type; }
    const std::u16string& GetTypeName() const { return typeName; }
    const std::u16string& GetCameraName() const { return cameraName; }
    const std::u16string& GetCameraAnimation() const { return cameraAnimationPath; }
    std::int32_t GetTimer() const { return timer; }
    bool IsLeaving() const { return leaving; }
    bool HasCameraStarted() const { return cameraStarted; }
    bool HasIntroEnded() const { return introEnded; }
    std::int32_t GetMode() const { return mode; }
    Scene* GetNextScene() const { return nextScene; }
    Scene* GetDayScene() const { return dayScene; }
    const std::shared_ptr<MainMenuState>& GetMenuState() const { return menuState; }
    // The game scene left for the night kitchen (shared by every manager).
    static Scene* GetPreviousGameScene();
    // A world going away: the game scene it kept is gone with it.
    static void ForgetWorld(const void* world);

protected:
    // Opens the day or night main menu over the world, sharing `state`. Without a GUI
    // (no environment desktop) there is no menu, and the state is only kept.
    virtual void OpenMenu(World* world, bool night, const std::shared_ptr<MainMenuState>& state);
    // The mouse cursor shows while the menu is up.
    virtual void SetMenuMode(World* world, bool on);
    // The framework's menus over the game (the settings menu).
    virtual void ShowCommonMenus(bool show);
    // The game's flags in the current profile; null without profiles.
    virtual Tasks::Profiles::CorvelleExtension* GetExtension();
    // Writes the current profile; nothing when none is selected.
    virtual void SaveProfile();

private:
    void FirstUpdate(World* world);
    void UpdateStartup(FrameInfo* frameInfo, World* world);
    void UpdateMain(FrameInfo* frameInfo, World* world, std::int32_t milliseconds);
    // `running`: the game scene this manager belongs to.
    void UpdateIngame(World* world, Scene* running);
    // Makes `scene` current and drops this manager's reference to it; false (and
    // nothing done) while it is missing or, with `whenLoaded`, still loading.
    bool SwitchTo(World* world, Scene*& scene, bool whenLoaded);
    void Drop(World* world, Scene*& scene);
    void Send(FrameInfo* frameInfo, std::u16string_view target, std::string_view eventName,
              std::u16string_view values);
    bool IsFinishedGame();

    Type type = Type::Unknown;
    std::u16string typeName;
    bool hasElement = false;
    std::u16string cameraName;
    std::u16string cameraAnimationPath;
    Toolbox::Entities::Base::Animation* cameraAnimation = nullptr;
    std::int32_t timer = 0;
    bool leaving = false;
    bool cameraStarted = false;
    bool introEnded = false;
    std::int32_t mode = Idle;
    bool menuShown = false;
    Scene* nextScene = nullptr;
    Scene* dayScene = nullptr;
    std::shared_ptr<MainMenuState> menuState;
    bool started = false;
    // The switch away from this scene has been made.
    bool switched = false;
    // The scene to switch to was missing when the switch was due: it was loaded then,
    // and the switch waits until it has finished loading.
    bool lateSwitch = false;
    World* world = nullptr;
};

} // namespace Corvel::Worlds
