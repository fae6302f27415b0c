/*
 * Registers the "SoundGroups" entity: named groups with their own gain, pitch and priority and a
 * list of masters. LoadXml fills the groups and resolves masters written as "entity$group" against
 * the scene or the world's groups. ScheduledUpdate then calls Compute on each group, which
 * multiplies the own values by those of its masters, or by the profile's master gain, the frame's
 * visibility or time scale for the special master names. ReadWorldGroups, SetWorldGroups and
 * GetWorldGroups keep one such entity on the world.
 */
#include "toolbox/entities/common/SoundGroups.h"

#include "core/Root.h"
#include "core/strings/Numerals.h"
#include "io/VirtualFileMan.h"
#include "io/XmlNode.h"
#include "io/profiles/AudioExtension.h"
#include "io/profiles/Profile.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"

#include <algorithm>

namespace Toolbox::Entities::Common
{

namespace
{

Base::Technical::EntityFactory<SoundGroups> factory(u"SoundGroups");

// Leading characters of a master item that are skipped, and that end its name.
bool IsSeparator(char16_t character)
{
    // Every control character, the space and the byte order mark count.
    return character <= u' ' || character == u'\uFEFF';
}

Base::IEntity::XmlNode* FindChild(Base::IEntity::XmlNode* element, std::u16string_view name)
{
    for (Base::IEntity::XmlNode* child = element ? element->GetFirstChild() : nullptr; child;
         child = child->GetNext())
        if (!child->GetText() && child->GetName() == name)
            return child;
    return nullptr;
}

// An absent attribute reads as 0, so a group without "gain" has gain 0.
float FloatAttribute(Base::IEntity::XmlNode* element, std::u16string_view name)
{
    const std::u16string* text = element->GetAttribute(name);
    return text ? Korvane::Strings::ParseFloat(*text) : 0.0f;
}

} // namespace

void SoundGroups::Group::SetName(const Base::OptionalWString& value)
{
    name = value;
}

const Base::OptionalWString& SoundGroups::Group::GetName() const
{
    return name;
}

void SoundGroups::Group::SetGain(float value)
{
    ownGain = value;
}

void SoundGroups::Group::SetPitch(float value)
{
    ownPitch = value;
}

void SoundGroups::Group::SetPriority(float value)
{
    ownPriority = value;
}

float SoundGroups::Group::GetGain() const
{
    return gain;
}

float SoundGroups::Group::GetPitch() const
{
    return pitch;
}

float SoundGroups::Group::GetPriority() const
{
    return priority;
}

const std::vector<SoundGroups::Group::Master>& SoundGroups::Group::GetMasters() const
{
    return masters;
}

// Items are split at ';', and the loop also looks at the item after a trailing ';'; empty items
// are skipped. A name ends at a separator or '$', so "Music; ui$Click" gives "Music" with no
// entity and "Click" on the entity "ui". After '$', the rest is kept whole.
void SoundGroups::Group::SetMasters(LoadingInterface* loading, std::u16string_view text)
{
    masters.clear();
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find(u';', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::u16string_view item = text.substr(start, end - start);
        start = end + 1;

        std::size_t first = 0;
        while (first < item.size() && IsSeparator(item[first]))
            ++first;
        item.remove_prefix(first);
        if (item.empty())
            continue;
        std::size_t nameEnd = 0;
        while (nameEnd < item.size() && !IsSeparator(item[nameEnd]) && item[nameEnd] != u'$')
            ++nameEnd;
        std::u16string_view itemName = item.substr(0, nameEnd);

        Master master;
        if (nameEnd < item.size() && item[nameEnd] == u'$')
        {
            master.name = std::u16string(item.substr(nameEnd + 1));
            Base::OptionalWString entityName{std::u16string(itemName)};
            Base::IEntity* found = nullptr;
            // The scene is searched first, and an entity of another type does not count. The
            // world's groups match only by entity name. An unresolved master keeps its group name
            // with no entity.
            if (loading && loading->GetScene())
                found = loading->GetScene()->FindByName(entityName);
            master.entity = dynamic_cast<SoundGroups*>(found);
            if (!master.entity && loading)
            {
                SoundGroups* world = GetWorldGroups(loading->GetWorld());
                if (world && world->GetName() == entityName)
                    master.entity = world;
            }
        }
        else
            master.name = std::u16string(itemName);
        masters.push_back(std::move(master));
    }
}

// Gives 1 without profiles or without an "Audio" extension.
float SoundGroups::Group::GetMasterGain() const
{
    Korvane::Core::Profile* profiles = Korvane::Core::Root::Get()->GetProfiles();
    if (!profiles)
        return 1.0f;
    auto* audio =
        dynamic_cast<Korvane::Core::Profiles::AudioExtension*>(profiles->FindExtension("Audio"));
    return audio ? audio->masterGain : 1.0f;
}

// Starts from the own values each time, so masters never accumulate across frames. The special
// names apply only to masters without an entity; the world master scales gain and pitch but not
// priority. Other masters are looked up on their entity or on `groups`, and are created there if
// missing. They add the values from their last Compute. A group naming itself is skipped, and a
// master with no owner is ignored.
void SoundGroups::Group::Compute(FrameInfo* frameInfo, SoundGroups* groups)
{
    gain = ownGain;
    pitch = ownPitch;
    priority = ownPriority;
    for (const Master& master : masters)
    {
        if (!master.entity)
        {
            if (master.name == MainMaster)
            {
                gain *= GetMasterGain();
                continue;
            }
            if (master.name == FadeOutMaster)
            {
                gain *= frameInfo ? frameInfo->GetVisibility() : 1.0f;
                continue;
            }
            if (master.name == WorldMaster)
            {
                float scale = frameInfo ? frameInfo->GetTimeScale() : 1.0f;
                gain *= scale;
                pitch *= scale;
                continue;
            }
        }
        SoundGroups* owner = master.entity ? master.entity : groups;
        if (!owner)
            continue;
        Group* found = owner->FindOrCreateGroup(Base::OptionalWString(master.name));
        if (found == this)
            continue;
        gain *= found->GetGain();
        pitch *= found->GetPitch();
        priority *= found->GetPriority();
    }
}

SoundGroups::SoundGroups() = default;

SoundGroups::~SoundGroups() = default;

// The table is empty, so every event goes to IEntity.
bool SoundGroups::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                              KeyValues* values)
{
    static const Base::EventTable<SoundGroups> table{};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

// A "Group" without "name" is skipped. A repeated name reuses the group, and the later element
// replaces its values and masters. Each other master entity is recorded once.
void SoundGroups::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    XmlNode* list = FindChild(element, u"SoundGroups");
    for (XmlNode* child = list ? list->GetFirstChild() : nullptr; child; child = child->GetNext())
    {
        if (child->GetText() || child->GetName() != u"Group")
            continue;
        const std::u16string* name = child->GetAttribute(u"name");
        if (!name)
            continue;
        Group* group = FindOrCreateGroup(Base::OptionalWString(*name));
        group->SetGain(FloatAttribute(child, u"gain"));
        group->SetPitch(FloatAttribute(child, u"pitch"));
        group->SetPriority(FloatAttribute(child, u"priority"));
        const std::u16string* masters = child->GetAttribute(u"masters");
        group->SetMasters(loading, masters ? *masters : std::u16string());
        for (const Group::Master& master : group->GetMasters())
            if (master.entity && master.entity != this &&
                std::find(masterEntities.begin(), masterEntities.end(), master.entity) ==
                    masterEntities.end())
                masterEntities.push_back(master.entity);
    }
}

// Uses indexes because Compute can append groups through FindOrCreateGroup; groups added this way
// are computed in the same pass.
void SoundGroups::ScheduledUpdate(FrameInfo* frameInfo)
{
    // Groups are few; a group whose master comes later in the list sees last frame's value.
    for (std::size_t index = 0; index < groups.size(); ++index)
        groups[index]->Compute(frameInfo, this);
    SetScheduledUpdateDelay(0);
}

bool SoundGroups::IsType(std::u16string_view typeName) const
{
    return typeName == u"SoundGroups" || IEntity::IsType(typeName);
}

// A linear search by name; an unknown name appends a group, so the result is never null.
SoundGroups::Group* SoundGroups::FindOrCreateGroup(const Base::OptionalWString& name)
{
    for (const std::unique_ptr<Group>& group : groups)
        if (group->GetName() == name)
            return group.get();
    groups.push_back(std::make_unique<Group>());
    groups.back()->SetName(name);
    return groups.back().get();
}

// A SoundGroups is handed over to the caller; anything else is freed with `entity`, and null is
// returned.
std::unique_ptr<SoundGroups> SoundGroups::ReadWorldGroups(Korvane::Core::VirtualFileMan& files,
                                                          std::u16string_view path,
                                                          LoadingInterface* loading)
{
    std::unique_ptr<Base::IEntity> entity =
        Base::Scene::ReadFirstEntity(files, path, u"SoundGroups", loading);
    if (auto* groups = dynamic_cast<SoundGroups*>(entity.get()))
    {
        entity.release();
        return std::unique_ptr<SoundGroups>(groups);
    }
    return nullptr;
}

void SoundGroups::SetWorldGroups(Base::World* world, SoundGroups* groups)
{
    if (world)
        world->SetSoundGroups(groups);
}

// A null world, or a world holding another type of entity, gives null.
SoundGroups* SoundGroups::GetWorldGroups(Base::World* world)
{
    return world ? dynamic_cast<SoundGroups*>(world->GetSoundGroups()) : nullptr;
}

} // namespace Toolbox::Entities::Common
