#pragma once
// A scene's sound ("Sound"): one or more sound files (sub-sounds, chosen by id), played
// on a main player, positioned in 3-D or not, with its own sound group for gain, pitch
// and priority (which may name masters), gain fades, and the events "Play", "Stop" and
// "SetGain". The XML "Play" element may start it at once, a number of times or for ever.
//
// The entity's group is computed each frame before its players are updated; the fade
// and the 3-D position follow the scaled frame time in ScheduledUpdate.

#include "core/threading/CriticalSection.h"
#include "toolbox/entities/base/entity/IEntity.h"
#include "toolbox/entities/common/SoundGroups.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Toolbox::Entities::Base
{
class SoundPlayer;
class SoundBuffer;
} // namespace Toolbox::Entities::Base

namespace Toolbox::Entities::Interfaces
{
class ISoundBuffer;
}

namespace Toolbox::Entities::Common
{

class SoundEntity : public Base::IEntity
{
public:
    using ISoundBuffer = Interfaces::ISoundBuffer;

    static constexpr std::u16string_view RandomId = u"[RANDOM]";

    struct __AudioEntityProps
    {
        // One sound file of the entity.
        struct SubSound
        {
            virtual ~SubSound() = default;
            Base::SoundBuffer* buffer = nullptr; // null until the resources are loaded
            std::u16string path;
            std::u16string id;
        };
    };
    using SubSound = __AudioEntityProps::SubSound;

    SoundEntity();
    ~SoundEntity() override;

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                     KeyValues* values) override;
    // The common properties, then "Sound": "File" (repeated), "Play" and "Group".
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void LoadResources(LoadingInterface* loading) override;
    // Moves sound buffers requested in the background to the foreground.
    void SceneActivated() override;
    void UnloadResources(LoadingInterface* loading) override;
    void Update(FrameInfo* frameInfo) override;
    void ScheduledUpdate(FrameInfo* frameInfo) override;
    // Loaded or failed: a sound that failed is skipped while the scene goes on.
    bool AreResourcesLoaded() override;
    bool IsType(std::u16string_view typeName) const override;

    // 37: the players' positions in listener space.
    virtual void UpdateLocation(FrameInfo* frameInfo);
    // 38: the main player is cued on the sound (null: emptied).
    virtual void PlayBuffer(ISoundBuffer* sound);
    // 39: appends a sub-sound (`subSound`, or a new one); an absent id becomes
    // "Unnamed__" and the new number of sub-sounds in upper-case hexadecimal.
    virtual SubSound* AddSubSound(std::u16string_view path, const Base::OptionalWString& id,
                                  SubSound* subSound);
    // 43: computes the own group and hands its values to the players.
    virtual void ApplyGroup(FrameInfo* frameInfo);
    // 44: cues the first sub-sound of that id (or a random one for "[RANDOM]").
    virtual void SelectSound(std::u16string_view id);
    // 45
    virtual void StopBuffer();
    // 49: plays the cued sound `count` times (−1: for ever).
    virtual void Start(std::int32_t count);
    // 50
    virtual void StopAll();
    // 51
    virtual void SetGroupPitch(float pitch);
    // 52: with a fade time above 0, fades to `gain`; otherwise sets it at once (a fade
    // time of exactly −1 leaves a running fade alone: the fade's own steps use it).
    virtual void SetGain(float gain, float fadeTime);
    // 53
    virtual void SetReferenceDistance(float distance);
    // 55
    virtual void LoadSubSounds(LoadingInterface* loading);
    // 56
    virtual void UnloadSubSounds();
    // 57: "Stop" ("Fade": seconds to fade out before stopping).
    virtual void OnStop(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    // 58: "Play" ("ID", "OnlyIfStopped", "Fade", "Gain", "Repeat").
    virtual void OnPlay(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    // 59: "SetGain" ("Gain", default 1; "Fade").
    virtual void OnSetGain(FrameInfo* frameInfo, IEntity* source, KeyValues* values);

    const std::vector<std::unique_ptr<SubSound>>& GetSubSounds() const { return subSounds; }
    const std::u16string& GetCurrentId() const { return currentId; }
    float GetGain() const { return gain; }
    float GetFadeTarget() const { return fadeTarget; }
    float GetFadeTimeLeft() const { return fadeTimeLeft; }
    bool IsStopAfterFade() const { return stopAfterFade; }
    std::int32_t GetAutoplayCount() const { return autoplayCount; }
    bool IsLocational() const { return locational; }
    float GetReferenceDistance() const { return referenceDistance; }
    Base::SoundPlayer* GetMainPlayer() const { return mainPlayer; }
    const std::vector<Base::SoundPlayer*>& GetPlayers() const { return players; }
    // The entity's own group; null until read or after the resources are unloaded.
    SoundGroups::Group* GetGroup() const { return group.get(); }

protected:
    Korvane::Threads::CriticalSection lock;
    std::vector<std::unique_ptr<SubSound>> subSounds;
    bool selected = false;
    std::u16string currentId;
    float gain = 1.0f;
    float pitch = 1.0f;
    std::int32_t autoplayCount = 0;
    bool locational = false;
    float referenceDistance = 1.0f;
    float fadeTarget = 0.0f;
    float fadeTimeLeft = 0.0f;
    bool stopAfterFade = false;
    std::unique_ptr<SoundGroups::Group> group;
    Base::SoundPlayer* mainPlayer = nullptr;
    // Main player first; freed with their Delete.
    std::vector<Base::SoundPlayer*> players;
};

} // namespace Toolbox::Entities::Common
