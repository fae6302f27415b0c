/*
 * Plays one of a set of sound files for a scene entity. Loading the XML builds the sub-sound list,
 * the autoplay count, gain, pitch, reference distance and locational flag. Loading resources
 * creates the main player, fetches a buffer per sub-sound and selects the current one. Each update
 * pushes the group's values to the players and starts a pending autoplay. Each scheduled update
 * moves the players relative to the camera and steps any gain fade. "Play", "Stop" and "SetGain"
 * go through the same helpers.
 */
#include "toolbox/entities/common/SoundEntity.h"

#include "core/Random.h"
#include "core/collections/KeyValues.h"
#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/geometry/Geometry.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/sound/SoundBuffer.h"
#include "toolbox/entities/base/sound/SoundPlayer.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/IViewpoint.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace Toolbox::Entities::Common
{

namespace
{

// Registers the entity under the type name "Sound".
Base::Technical::EntityFactory<SoundEntity> factory(u"Sound");

using EntityValues::FindChild;

// An absent number attribute gives `absent`; an empty one reads as 0.
float FloatAttribute(Base::IEntity::XmlNode* element, std::u16string_view name, float absent)
{
    const std::u16string* text = element->GetAttribute(name);
    return text ? Korvane::Strings::ParseFloat(*text) : absent;
}

// A present value of the event ("Fade" of −1 counts as absent).
std::optional<float> Fade(Base::IEntity::KeyValues* values)
{
    Base::IEntity::KeyValues* node = values ? values->Find("Fade") : nullptr;
    if (!node || !node->HasValue())
        return std::nullopt;
    // The value is read through the parent by key, so it follows GetFloat's conversion of the
    // node.
    float fade = values->GetFloat("Fade", 0.0f);
    // A "Fade" of -1 is treated as absent, so OnSetGain turns it into an immediate change.
    if (fade == -1.0f)
        return std::nullopt;
    return fade;
}

std::optional<float> Float(Base::IEntity::KeyValues* values, std::string_view key)
{
    Base::IEntity::KeyValues* node = values ? values->Find(key) : nullptr;
    if (!node || !node->HasValue())
        return std::nullopt;
    return values->GetFloat(key, 0.0f);
}

} // namespace

SoundEntity::SoundEntity() = default;

SoundEntity::~SoundEntity()
{
    // Normally done by UnloadResources; an entity destroyed without it lets go here.
    for (Base::SoundPlayer* player : players)
        player->Delete();
    players.clear();
    // After UnloadResources the lists are empty, so nothing is released or deleted twice here.
    for (const std::unique_ptr<SubSound>& subSound : subSounds)
        if (subSound->buffer)
            subSound->buffer->Release();
}

bool SoundEntity::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                              KeyValues* values)
{
    static const Base::EventTable<SoundEntity> table{{"Stop", &SoundEntity::OnStop},
                                                     {"Play", &SoundEntity::OnPlay},
                                                     {"SetGain", &SoundEntity::OnSetGain}};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void SoundEntity::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    // The group is recreated on every load. Without a "Sound" element the entity has no sub-sounds
    // and keeps its defaults.
    group = std::make_unique<SoundGroups::Group>();
    XmlNode* sound = FindChild(element, u"Sound");
    if (!sound)
        return;

    bool first = true;
    for (XmlNode* file = sound->GetFirstChild(); file; file = file->GetNext())
    {
        // Only "File" nodes without text are read.
        if (file->GetText() || file->GetName() != u"File")
            continue;
        const std::u16string* path = file->GetAttribute(u"path");
        const std::u16string* id = file->GetAttribute(u"id");
        // A missing path gives an empty path. A missing id gets a generated "Unnamed__" id.
        SubSound* added =
            AddSubSound(path ? *path : std::u16string(),
                        id ? Base::OptionalWString(*id) : Base::OptionalWString(), nullptr);
        // The first file's id becomes the current id, which LoadResources then selects.
        if (first)
            currentId = added->id;
        first = false;
    }

    if (XmlNode* play = FindChild(sound, u"Play"))
    {
        if (const std::u16string* loop = play->GetAttribute(u"loop"))
        {
            // "inf", "infinite" or "true" store -1, which Update passes to Play. Any other text is
            // read as a decimal number, so "3" gives 3. Without "loop" the count stays as it was.
            if (*loop == u"inf" || *loop == u"infinite" || *loop == u"true")
                autoplayCount = -1;
            else
                autoplayCount = std::int32_t(Korvane::Strings::ParseNumeral(*loop, 10));
        }
        gain = FloatAttribute(play, u"gain", 1.0f);
        pitch = FloatAttribute(play, u"pitch", 1.0f);
        referenceDistance = FloatAttribute(play, u"refDistance", 1.0f);
        const std::u16string* locationalText = play->GetAttribute(u"locational");
        // Only the exact text "yes" makes the sound locational.
        locational = locationalText && *locationalText == u"yes";
    }

    if (XmlNode* groupElement = FindChild(sound, u"Group"))
    {
        const std::u16string* masters = groupElement->GetAttribute(u"masters");
        // Uses the gain and pitch read from "Play" above, whatever the order of the elements in
        // the XML.
        group->SetMasters(loading, masters ? *masters : std::u16string());
        group->SetGain(gain);
        group->SetPitch(pitch);
    }
}

void SoundEntity::LoadResources(LoadingInterface* loading)
{
    // Covers an entity whose LoadXml did not create the group.
    if (!group)
        group = std::make_unique<SoundGroups::Group>();
    Base::ResourceMan* resources = loading ? loading->resourceMan : nullptr;
    if (resources)
    {
        // Only the main player is created. Without a resource manager there is no player, so Play
        // and Stop do nothing.
        mainPlayer = resources->CreateSoundPlayer();
        players.push_back(mainPlayer);
    }
    for (Base::SoundPlayer* player : players)
    {
        player->SetReferenceDistance(referenceDistance);
        // A non-locational sound gets a rolloff of 0.
        player->SetRolloff(locational ? 1.0f : 0.0f);
    }
    LoadSubSounds(loading);
    // Selection needs a loaded buffer, so without resources nothing is chosen and the main player
    // gets null.
    SelectSound(currentId);
}

void SoundEntity::SceneActivated()
{
    for (const std::unique_ptr<SubSound>& subSound : subSounds)
    {
        if (!subSound->buffer)
            continue;
        subSound->buffer->Acquire(true);
        subSound->buffer->Release();
    }
}

void SoundEntity::UnloadResources(LoadingInterface*)
{
    // The buffer is detached from the main player before the players are deleted and the buffers
    // released.
    StopBuffer();
    for (Base::SoundPlayer* player : players)
    {
        player->PlaySound(nullptr);
        player->Delete();
    }
    players.clear();
    mainPlayer = nullptr;
    group.reset();
    UnloadSubSounds();
}

void SoundEntity::Update(FrameInfo* frameInfo)
{
    if (group)
        ApplyGroup(frameInfo);
    // A pending autoplay starts once, on the first update that has a main player. Resetting the
    // count to 0 keeps it from restarting; for example, loop="3" gives one Play(3).
    if (autoplayCount != 0 && mainPlayer)
    {
        mainPlayer->Play(autoplayCount);
        autoplayCount = 0;
    }
    for (Base::SoundPlayer* player : players)
        player->Update(frameInfo);
}

void SoundEntity::ScheduledUpdate(FrameInfo* frameInfo)
{
    UpdateLocation(frameInfo);
    // Example: gain 1, target 0, 2 s left and a 0.5 s frame give 0.75 with 1.5 s left. StopAll
    // clears `stopAfterFade` but leaves the time, so the next frame takes the other branch and
    // sets the target.
    if (fadeTimeLeft > 0.0f)
    {
        // Without frame information the step is 0 s, which leaves the gain where it is.
        float seconds = frameInfo ? frameInfo->GetFrameTime() : 0.0f;
        if (seconds >= fadeTimeLeft)
        {
            // A fade that stops the sound ends one frame later, at its target gain.
            if (stopAfterFade)
                StopAll();
            else
                SetGain(fadeTarget, 0.0f);
        }
        else
        {
            float next = gain + (fadeTarget - gain) * seconds / fadeTimeLeft;
            fadeTimeLeft -= seconds;
            SetGain(next, -1.0f);
        }
    }
    SetScheduledUpdateDelay(0);
}

bool SoundEntity::AreResourcesLoaded()
{
    for (const std::unique_ptr<SubSound>& subSound : subSounds)
        if (subSound->buffer && !subSound->buffer->IsLoaded() && !subSound->buffer->HasFailed())
            return false;
    return true;
}

bool SoundEntity::IsType(std::u16string_view typeName) const
{
    return typeName == u"Sound" || IEntity::IsType(typeName);
}

void SoundEntity::UpdateLocation(FrameInfo* frameInfo)
{
    if (!locational)
    {
        // Non-locational players are held at the origin, where the listener is.
        for (Base::SoundPlayer* player : players)
            player->SetPosition(0.0f, 0.0f, 0.0f);
        return;
    }
    Interfaces::IViewpoint* viewpoint = frameInfo ? frameInfo->GetViewpoint() : nullptr;
    if (!viewpoint)
        return;
    Base::Matrix4 camera = viewpoint->GetCameraMatrix();
    Base::Matrix4 world = GetWorldMatrix();
    // A NaN determinant skips the frame, and the players keep their last position.
    if (std::isnan(Base::Matrices::Determinant(camera)) ||
        std::isnan(Base::Matrices::Determinant(world)))
        return;
    // Listener space: the listener stays at the origin with OpenAL's default orientation.
    Base::Vector3 position = Base::Matrices::TransformPoint(Base::Matrices::GetTranslation(world),
                                                            Base::Matrices::Inverse(camera));
    float distance = position.Length();
    // A sound closer than the reference distance is pushed out to it. For example, a reference
    // distance of 1 and (0, 0, 0.5) give (0, 0, 1). A distance of 0 is left alone, which avoids
    // dividing by zero.
    if (distance < referenceDistance && distance > 0.0f)
        position = position * (referenceDistance / distance);
    for (Base::SoundPlayer* player : players)
        player->SetPosition(position.x, position.y, position.z);
}

void SoundEntity::PlayBuffer(ISoundBuffer* sound)
{
    if (mainPlayer)
        mainPlayer->PlaySound(sound);
    // `selected` is cleared here, and only SelectSound sets it again after this call.
    selected = false;
}

SoundEntity::SubSound* SoundEntity::AddSubSound(std::u16string_view path,
                                                const Base::OptionalWString& id, SubSound* subSound)
{
    // Takes ownership of the given sub-sound, or makes a new one.
    std::unique_ptr<SubSound> added(subSound ? subSound : new SubSound());
    added->path = std::u16string(path);
    if (id)
        added->id = *id;
    else
    {
        char digits[16];
        // The 1-based index of the new entry in hexadecimal, so the 11th sub-sound becomes
        // "Unnamed__B".
        std::snprintf(digits, sizeof digits, "%zX", subSounds.size() + 1);
        added->id = u"Unnamed__" + Korvane::Strings::FromUtf8(digits);
    }
    subSounds.push_back(std::move(added));
    // The pointer stays valid while the entry stays in the list, because the vector holds unique
    // pointers.
    return subSounds.back().get();
}

void SoundEntity::ApplyGroup(FrameInfo* frameInfo)
{
    group->Compute(frameInfo, nullptr);
    for (Base::SoundPlayer* player : players)
    {
        player->SetPriority(group->GetPriority());
        player->SetGain(group->GetGain());
        player->SetPitch(group->GetPitch());
    }
}

void SoundEntity::SelectSound(std::u16string_view id)
{
    SubSound* chosen = nullptr;
    // The random pick counts every sub-sound, including one without a buffer, whose null buffer is
    // then played.
    if (id == RandomId)
    {
        if (!subSounds.empty())
            chosen = subSounds[std::size_t(Korvane::Core::Random()) % subSounds.size()].get();
    }
    else
    {
        for (const std::unique_ptr<SubSound>& subSound : subSounds)
            if (subSound->id == id && subSound->buffer)
            {
                chosen = subSound.get();
                break;
            }
    }
    if (chosen)
        currentId = chosen->id;
    PlayBuffer(chosen ? chosen->buffer : nullptr);
    selected = true;
}

void SoundEntity::StopBuffer()
{
    PlayBuffer(nullptr);
}

void SoundEntity::Start(std::int32_t count)
{
    stopAfterFade = false;
    if (!mainPlayer)
        return;
    // Uses priority 1 when there is no group.
    mainPlayer->SetPriority(group ? group->GetPriority() : 1.0f);
    mainPlayer->Play(count);
}

void SoundEntity::StopAll()
{
    stopAfterFade = false;
    for (Base::SoundPlayer* player : players)
        player->Stop();
}

void SoundEntity::SetGroupPitch(float value)
{
    if (group)
        group->SetPitch(value);
}

void SoundEntity::SetGain(float value, float fadeTime)
{
    // A positive fade time starts a fade and leaves the gain unchanged for now.
    if (fadeTime > 0.0f)
    {
        fadeTarget = value;
        fadeTimeLeft = fadeTime;
        return;
    }
    // -1 is the fade step's call, which keeps the remaining time. Any other value cancels a
    // running fade.
    if (fadeTime != -1.0f)
        fadeTimeLeft = 0.0f;
    gain = value;
    if (group)
        group->SetGain(value);
}

void SoundEntity::SetReferenceDistance(float distance)
{
    referenceDistance = distance;
}

void SoundEntity::LoadSubSounds(LoadingInterface* loading)
{
    Base::ResourceMan* resources = loading ? loading->resourceMan : nullptr;
    if (!resources)
        return;
    for (const std::unique_ptr<SubSound>& subSound : subSounds)
        subSound->buffer = resources->GetSoundBuffer(subSound->path, loading->backgroundLoad);
}

void SoundEntity::UnloadSubSounds()
{
    for (const std::unique_ptr<SubSound>& subSound : subSounds)
        if (subSound->buffer)
            subSound->buffer->Release();
    subSounds.clear();
    for (Base::SoundPlayer* player : players)
        player->Delete();
    players.clear();
    mainPlayer = nullptr;
}

void SoundEntity::OnStop(FrameInfo*, IEntity*, KeyValues* values)
{
    std::optional<float> fade = Fade(values);
    // For example, "Fade" 2 fades to silence over 2 s and then stops. Without a positive fade the
    // sound stops at once.
    if (fade && *fade > 0.0f)
    {
        stopAfterFade = true;
        SetGain(0.0f, *fade);
    }
    else
        StopAll();
}

void SoundEntity::OnPlay(FrameInfo*, IEntity*, KeyValues* values)
{
    KeyValues* idNode = values ? values->Find("ID") : nullptr;
    if (idNode)
    {
        std::u16string id;
        // The id may be wide text, narrow text or another value, which is read through GetString.
        if (const char16_t* wide = idNode->WStringValue())
            id = wide;
        else if (const char* narrow = idNode->StringValue())
            id = Korvane::Strings::FromUtf8(narrow);
        else if (idNode->HasValue())
            id = Korvane::Strings::FromUtf8(values->GetString("ID", ""));
        SelectSound(id);
    }
    else if (values && values->Find("OnlyIfStopped") && values->GetInt("OnlyIfStopped", 0) == 1)
    {
        Korvane::Threads::Guard guard(lock);
        if (mainPlayer && mainPlayer->IsActive())
            return;
    }
    std::optional<float> fade = Fade(values);
    std::optional<float> newGain = Float(values, "Gain");
    if (fade && newGain)
    {
        // With both values the gain drops to 0 at once, then rises linearly. For example, Gain 0.8
        // with Fade 2 gives 0.4 after 1 s. A fade without "Gain" changes nothing.
        SetGain(0.0f, 0.0f);
        SetGain(*newGain, *fade);
    }
    else if (!fade && newGain)
        SetGain(*newGain, 0.0f);
    std::int32_t repeat = 1;
    // Without "Repeat" the sound plays once.
    if (values && values->Find("Repeat"))
        repeat = values->GetInt("Repeat", 1);
    Start(repeat);
}

void SoundEntity::OnSetGain(FrameInfo*, IEntity*, KeyValues* values)
{
    std::optional<float> newGain = Float(values, "Gain");
    std::optional<float> fade = Fade(values);
    // A missing "Gain" means 1, and a missing fade means an immediate change. For example, Gain
    // 0.5 with Fade 3 fades to 0.5 over 3 s.
    SetGain(newGain.value_or(1.0f), fade.value_or(0.0f));
}

} // namespace Toolbox::Entities::Common
