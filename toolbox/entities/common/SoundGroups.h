#pragma once
// The mixer hierarchy of a scene's sounds. A group has its own gain, pitch and priority
// and a list of masters; each frame its effective values become its own multiplied by
// those of its masters: other groups (of this entity, or of another "SoundGroups"
// entity named as "entity$group"), the player's master volume from the profile
// ("[main]"), the frame's visibility, 1 minus the world's fade ("[fadeout]"), and the
// world's time scale ("[world]", gain and pitch alike). A master group contributes the
// values it computed last, so masters listed before the groups that name them are up to
// date within the frame.
//
// Master references to other entities are resolved once, when the list is read: first
// among the scene's entities, then among the world's own groups (read from
// "./data/settings/WorldSoundGroups.xml", see ReadWorldGroups). A groups entity named in
// a master list must outlive the groups that name it.

#include "toolbox/entities/base/entity/IEntity.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Toolbox::Entities::Base
{
class World;
}

namespace Toolbox::Entities::Common
{

class SoundGroups : public Base::IEntity
{
public:
    static constexpr std::u16string_view MainMaster = u"[main]";
    static constexpr std::u16string_view FadeOutMaster = u"[fadeout]";
    static constexpr std::u16string_view WorldMaster = u"[world]";

    class Group
    {
    public:
        struct Master
        {
            SoundGroups* entity = nullptr; // null: a group of the computing entity, or special
            std::u16string name;
        };

        Group() = default;
        virtual ~Group() = default;

        virtual void SetName(const Base::OptionalWString& name);
        virtual const Base::OptionalWString& GetName() const;
        // Own values.
        virtual void SetGain(float gain);
        virtual void SetPitch(float pitch);
        virtual void SetPriority(float priority);
        // Effective values, as last computed.
        virtual float GetGain() const;
        virtual float GetPitch() const;
        virtual float GetPriority() const;
        // Items separated by ';': "group", "entity$group", "[main]", "[fadeout]" or
        // "[world]". Entity names are looked up through `loading`'s scene and world.
        virtual void SetMasters(LoadingInterface* loading, std::u16string_view text);
        virtual const std::vector<Master>& GetMasters() const;
        // Own values times the masters'; `groups` answers the masters without an entity
        // (none for an entity's own group).
        virtual void Compute(FrameInfo* frameInfo, SoundGroups* groups);

        float GetOwnGain() const { return ownGain; }
        float GetOwnPitch() const { return ownPitch; }
        float GetOwnPriority() const { return ownPriority; }

    protected:
        // The profile's master gain ("Audio" extension), 1 without profiles.
        virtual float GetMasterGain() const;

    private:
        Base::OptionalWString name;
        std::vector<Master> masters;
        float ownGain = 1.0f;
        float ownPitch = 1.0f;
        float ownPriority = 1.0f;
        float gain = 1.0f;
        float pitch = 1.0f;
        float priority = 1.0f;
    };

    SoundGroups();
    ~SoundGroups() override;

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                     KeyValues* values) override;
    // The common properties, then "SoundGroups"/"Group" elements: "name" (required),
    // "gain", "pitch", "priority" (absent or empty: 0) and "masters". A second group of
    // one name updates the first.
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    // Recomputes every group, in order, every frame.
    void ScheduledUpdate(FrameInfo* frameInfo) override;
    bool IsType(std::u16string_view typeName) const override;
    void LoadResources(LoadingInterface*) override {}
    void SceneActivated() override {}
    void UnloadResources(LoadingInterface*) override {}
    void Update(FrameInfo*) override {}
    void PrepareRender(FrameInfo*) override {}
    void AfterRender(FrameInfo*) override {}

    // The first group of that name (two absent names are equal), else a new one.
    virtual Group* FindOrCreateGroup(const Base::OptionalWString& name);

    const std::vector<std::unique_ptr<Group>>& GetGroups() const { return groups; }
    // The distinct other groups entities this entity's groups name as masters.
    const std::vector<SoundGroups*>& GetMasterEntities() const { return masterEntities; }

    // The world's own groups: the first "SoundGroups" entity of a scene file (normally
    // "./data/settings/WorldSoundGroups.xml"), read into an entity of no scene; null when
    // the file does not exist. The world reads its own the same way (by type name, through
    // Scene::ReadFirstEntity), keeps them as its sound groups, and calls their
    // ScheduledUpdate once per frame before the scene's update.
    static std::unique_ptr<SoundGroups> ReadWorldGroups(Korvane::Core::VirtualFileMan& files,
                                                        std::u16string_view path,
                                                        LoadingInterface* loading);
    // Makes `groups` (or none) the world's groups that master lists fall back on (the
    // world's SetSoundGroups).
    static void SetWorldGroups(Base::World* world, SoundGroups* groups);
    static SoundGroups* GetWorldGroups(Base::World* world);

private:
    std::vector<std::unique_ptr<Group>> groups;
    std::vector<SoundGroups*> masterEntities;
};

} // namespace Toolbox::Entities::Common
