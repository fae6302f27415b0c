#pragma once
// The game world's frames without a window: a game world whose frame length, key
// presses, pause-menu requests and profile flag the test decides, a menu manager whose
// profile, saves, menus and common menus the test watches, and the game's scene paths
// written as small scenes of probes into the scratch folder.

#include "game/tasks/profiles/CorvelleExtension.h"
#include "game/worlds/MainMenuState.h"
#include "game/worlds/MenuManager.h"
#include "game/worlds/World.h"
#include "platform/input/KeyRecord.h"
#include "tests/game/entities/GameSceneSupport.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"

#include <memory>
#include <string>
#include <vector>

namespace Corvel::Worlds::Tests
{

using Toolbox::Entities::Base::Scene;

class GameTestWorld : public Worlds::World
{
public:
    using Worlds::World::World;

    void PressKey(std::uint16_t code)
    {
        keys.push_back({code, Korvane::Input::KeyState::Pressed, nullptr});
    }

    bool IsPausedAllowedForTest() const { return pauseAllowed; }

    std::uint32_t frameMilliseconds = 16;
    std::vector<Korvane::Input::KeyRecord> keys; // the next frame's first key list
    bool mainMenuRequested = false;
    bool finishedGame = false;
    std::vector<std::vector<IEntity*>> handedCharacters;

protected:
    std::uint32_t GetLastFrameDuration() override { return frameMilliseconds; }
    void ReadInput(Toolbox::Entities::Interfaces::ControlInput* input) override
    {
        World::ReadInput(input);
        input->firstKeys = keys;
        keys.clear();
    }
    void CentreCursor() override {}
    bool TakeMainMenuRequest() override
    {
        bool requested = mainMenuRequested;
        mainMenuRequested = false;
        return requested;
    }
    bool IsFinishedGame() override { return finishedGame; }
    void CurrentSceneChanged(Scene* scene, const std::vector<IEntity*>& characters) override
    {
        World::CurrentSceneChanged(scene, characters);
        handedCharacters.push_back(characters);
    }
};

// A menu manager whose surroundings the test sees; everything it decides is the real
// manager's.
class WatchedMenuManager : public MenuManager
{
public:
    struct Watch
    {
        std::unique_ptr<Tasks::Profiles::CorvelleExtension> extension =
            std::make_unique<Tasks::Profiles::CorvelleExtension>();
        int saves = 0;
        std::vector<bool> commonMenus; // each show (true) or hide (false)
        std::vector<bool> menusOpened; // night flag of each menu opened
        std::shared_ptr<MainMenuState> state;
    };
    static Watch& watch()
    {
        static Watch shared;
        return shared;
    }
    static void Reset() { watch() = Watch(); }

protected:
    void OpenMenu(World*, bool night, const std::shared_ptr<MainMenuState>& state) override
    {
        watch().menusOpened.push_back(night);
        watch().state = state;
    }
    void ShowCommonMenus(bool show) override { watch().commonMenus.push_back(show); }
    Tasks::Profiles::CorvelleExtension* GetExtension() override { return watch().extension.get(); }
    void SaveProfile() override { ++watch().saves; }
};

inline Toolbox::Entities::Base::Technical::EntityFactory<WatchedMenuManager>
    watchedMenuManagerFactory{u"TestMenuManager"};

class GameWorldScene : public GameScene
{
protected:
    void SetUp() override
    {
        GameScene::SetUp();
        WatchedMenuManager::Reset();
        world = std::make_unique<GameTestWorld>(files.get());
        game = static_cast<GameTestWorld*>(world.get());
    }

    void TearDown() override
    {
        // Scenes still held by managers go with the scenes that hold them.
        if (!taskFailed)
        {
            Drain();
            world->RequestExit(false);
            for (int frame = 0; frame < 200 && !world->IsFinished(); ++frame)
            {
                world->Frame();
                Drain();
            }
        }
        GameScene::TearDown();
    }

    // Writes a scene at `path` (below the scratch folder) holding `entities`.
    static void WriteGameScene(const std::string& path, const std::string& entities)
    {
        WriteScene(path, "<Scene><Entities>" + entities + "</Entities></Scene>");
    }

    static std::string Manager(const std::string& attributes)
    {
        return "<Entity type=\"TestMenuManager\" id=\"menuManager\"><MenuManager " + attributes +
               "/></Entity>";
    }

    static std::string Probe(const std::string& name)
    {
        return "<Entity type=\"TestProbe\" id=\"" + name + "\"/>";
    }

    // The four scenes of the game, each with its manager and probes for the entities
    // the managers address.
    static void WriteGameScenes()
    {
        WriteGameScene("data/nightfold/Nightfold.xml",
                       Manager("type=\"startup\"") + Probe("logoEvents"));
        WriteGameScene(
            "data/kitchen/StartupKitchen.xml",
            Manager("type=\"main\" camName=\"camera\" camAni=\"./data/kitchen/Drift.nfobj\"") +
                Probe("camera") + Probe("candleSmoke") + Probe("gameFaderOverall"));
        WriteGameScene("data/kitchen/Kitchen.xml",
                       Manager("type=\"ingame\"") + Probe("gameFaderOverall"));
        WriteGameScene(
            "data/kitchen/ClosedownKitchen.xml",
            Manager("type=\"mainNight\" camName=\"camera\" camAni=\"./data/kitchen/Night.nfobj\"") +
                Probe("camera") + Probe("candleSmoke") + Probe("gameFaderOverall"));
    }

    // The scene `path` loaded and made current (the world keeps the one reference).
    Scene* Current(const char16_t* path)
    {
        Scene* scene = world->LoadScene(path, false, false);
        Drain();
        world->SwitchToScene(scene);
        world->ReleaseScene(scene);
        Frame();
        return scene;
    }

    // One frame, then the scene tasks it queued.
    void Frame()
    {
        world->Frame();
        Drain();
    }

    void Frames(int count)
    {
        for (int index = 0; index < count; ++index)
            Frame();
    }

    std::u16string ActivePath()
    {
        Scene* scene = world->GetActiveScene();
        return scene ? scene->GetPath() : u"<none>";
    }

    MenuManager* ManagerOf(Scene* scene)
    {
        return dynamic_cast<MenuManager*>(
            scene->FindByName(Toolbox::Entities::Base::OptionalWString(u"menuManager")));
    }

    // The events a probe of the active scene received, as "event:values".
    std::vector<std::string> Received(const char16_t* name)
    {
        std::vector<std::string> events;
        auto* probe = dynamic_cast<Toolbox::Entities::Tests::Probe*>(
            world->GetActiveScene()->FindByName(Toolbox::Entities::Base::OptionalWString(name)));
        if (probe)
            for (const auto& received : probe->received)
                events.push_back(received.event + ":" + received.values);
        return events;
    }

    GameTestWorld* game = nullptr;
};

} // namespace Corvel::Worlds::Tests
