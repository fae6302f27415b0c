/*
 * Binds the steered character to the entity engine and carries data between the scene and its
 * CharacterControl. LoadXml keeps the scene, resource manager and the Control paths. LoadResources
 * builds the gestures once and requests their animations and the icon materials. Initialise
 * resolves the icon and extra entities, enters the start gesture, reads the thoughts and adds a
 * voice and an icon overlay to the scene. Each Update passes frame time, keys and profile flags to
 * the control, which calls back through the Output overrides at the end of the file.
 */
#include "game/control/ControlledCharacter.h"

#include "core/Root.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "game/control/ControlledOverlay.h"
#include "game/control/MovementsFile.h"
#include "game/control/ThoughtsFile.h"
#include "game/tasks/profiles/CorvelleExtension.h"
#include "io/XmlNode.h"
#include "io/profiles/Profile.h"
#include "toolbox/entities/base/resources/Animation.h"
#include "toolbox/entities/base/resources/Material.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/base/sound/SoundBuffer.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/common/AnimationMixer.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/common/SoundEntity.h"
#include "toolbox/entities/interfaces/ControlInput.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"

namespace Corvel::Worlds
{

namespace
{

// Registers the type name, so an entity declared with type "ControlledCharacter" is created as
// this class.
Toolbox::Entities::Base::Technical::EntityFactory<ControlledCharacter>
    factory(u"ControlledCharacter");

using Toolbox::Entities::Base::OptionalWString;
using Toolbox::Entities::Common::AnimatedEntity;
using Toolbox::Entities::Common::AnimationMixer;

// Yields null when there is no root, no profile or no extension of this type; Update then leaves
// the frame with subtitleMode false and no start chapter.
Tasks::Profiles::CorvelleExtension* ProfileFlags()
{
    Korvane::Core::Root* root = Korvane::Core::Root::Get();
    Korvane::Core::Profile* profiles = root ? root->GetProfiles() : nullptr;
    if (!profiles)
        return nullptr;
    return dynamic_cast<Tasks::Profiles::CorvelleExtension*>(
        profiles->FindExtension(Tasks::Profiles::CorvelleExtension::Name));
}

// The files the scene itself was read from.
Korvane::Core::VirtualFileMan& Files(Toolbox::Entities::Interfaces::LoadingInterface* loading)
{
    // Prefers the world's files and falls back to the resource manager's; with neither, including
    // a null `loading`, it throws rather than return a dangling reference.
    Toolbox::Entities::Base::World* world = loading ? loading->GetWorld() : nullptr;
    Korvane::Core::VirtualFileMan* files = world ? world->GetFiles() : nullptr;
    if (!files && loading && loading->resourceMan)
        files = &loading->resourceMan->GetFiles();
    if (!files)
        throw new Korvane::Debug::Exception(
            u"A controlled character reads its files through its world.", __FILE__, __LINE__);
    return *files;
}

// A missing attribute gives an empty string, and an empty movements or thoughts path makes the
// loading steps skip that file.
std::u16string Attribute(const Korvane::IO::XmlNode* element, std::u16string_view name)
{
    const std::u16string* value = element->GetAttribute(name);
    return value ? *value : std::u16string();
}

} // namespace

// The control's Output is this entity itself, so every effect the mind has lands on the overrides
// below.
ControlledCharacter::ControlledCharacter() : control(std::make_unique<CharacterControl>(*this)) {}

ControlledCharacter::~ControlledCharacter() = default;

bool ControlledCharacter::IsType(std::u16string_view typeName) const
{
    return typeName == u"ControlledCharacter" || AnimatedEntityCV::IsType(typeName);
}

void ControlledCharacter::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    AnimatedEntityCV::LoadXml(element, loading);
    // With a null `loading`, scene and resourceMan stay null: LoadResources then requests nothing,
    // Initialise finds no entities and adds no voice, and SendTrigger drops every trigger.
    if (loading)
    {
        scene = loading->GetScene();
        resourceMan = loading->resourceMan;
    }
    if (XmlNode* settings = Toolbox::Entities::Common::EntityValues::FindChild(element, u"Control"))
    {
        movementsPath = Attribute(settings, u"movements");
        thoughtsPath = Attribute(settings, u"thoughts");
        subtitlesName = Attribute(settings, u"subtitles");
    }
    // Runs even without a Control element, passing whatever name is held, empty by default.
    control->SetSubtitlesEntity(subtitlesName);
}

void ControlledCharacter::LoadResources(LoadingInterface* loading)
{
    AnimatedEntityCV::LoadResources(loading);
    // The flag keeps a later LoadResources, after an unload, from building the gestures a second
    // time; the existing gestures only have their animations requested again.
    if (!gesturesBuilt && !movementsPath.empty())
    {
        control->BuildGestures(MovementsFile::Load(Files(loading), movementsPath), movementsPath);
        gesturesBuilt = true;
    }
    // Without a resource manager the gestures exist but every animation and material pointer stays
    // null.
    if (!resourceMan)
        return;
    bool background = loading ? loading->backgroundLoad : false;
    // Each request hands one reference to the animated entity's watch list, which counts
    // it among the resources the scene waits for and releases it in UnloadResources.
    auto request = [&](const std::u16string& path) -> Toolbox::Entities::Base::Animation*
    {
        // Empty paths request nothing and watch nothing, so a gesture or extra without an
        // animation keeps a null pointer.
        if (path.empty())
            return nullptr;
        Toolbox::Entities::Base::Animation* animation = resourceMan->GetAnimation(path, background);
        WatchResource(animation);
        return animation;
    };
    for (const auto& gesture : control->GetGestures())
    {
        gesture->animation = request(gesture->animationPath);
        for (GestureExtra& extra : gesture->extras)
        {
            extra.animation = request(extra.animationPath);
            extra.after = request(extra.afterPath);
        }
    }
    if (!control->GetIconMaterial().empty())
    {
        iconMaterial = resourceMan->GetMaterial(control->GetIconMaterial(), background);
        WatchResource(iconMaterial);
    }
    if (!control->GetIconShadowMaterial().empty())
    {
        iconShadowMaterial = resourceMan->GetMaterial(control->GetIconShadowMaterial(), background);
        WatchResource(iconShadowMaterial);
    }
}

void ControlledCharacter::Initialise(LoadingInterface* loading)
{
    AnimatedEntityCV::Initialise(loading);
    // Without a scene no icon or extra entity is found, and the extras' cross-fades have no
    // target.
    if (scene)
    {
        for (const auto& gesture : control->GetGestures())
        {
            if (!gesture->iconEntityName.empty())
                gesture->iconEntity = scene->FindByName(OptionalWString(gesture->iconEntityName));
            for (GestureExtra& extra : gesture->extras)
            {
                Toolbox::Entities::Base::IEntity* entity =
                    scene->FindByName(OptionalWString(extra.entityName));
                // Any entity that is not an AnimatedEntity is stored as null, so CrossFadeExtra
                // never receives an entity that cannot take an animation.
                extra.entity = dynamic_cast<AnimatedEntity*>(entity) ? entity : nullptr;
            }
        }
    }
    // Comes after the animation requests in LoadResources, so the start gesture's first cross-fade
    // already has its animation pointer; it runs even without a scene.
    control->EnterStart();
    if (!thoughtsPath.empty())
        control->BuildThoughts(ThoughtsFile::Load(Files(loading), thoughtsPath), thoughtsPath);

    if (scene)
    {
        voice = new Toolbox::Entities::Common::SoundEntity();
        // For an entity named "hero" this gives "hero voice" and "hero icons"; an unnamed entity
        // gives " voice" and " icons".
        std::u16string own = GetName().value_or(u"");
        voice->SetName(own + u" voice");
        scene->AddEntity(voice);
        if (Toolbox::Entities::Common::SoundGroups::Group* group = voice->GetGroup())
            group->SetMasters(loading, VoiceGroup);
        voice->SetGain(VoiceGain, 0.0f);
        overlay = new ControlledOverlay(this);
        overlay->SetName(own + u" icons");
        scene->AddEntity(overlay);
    }
    // The thought sequence starts in the first Update rather than here, because only Update reads
    // the profile's start chapter.
    control->SetStartPending();
}

void ControlledCharacter::UnloadResources(LoadingInterface* loading)
{
    // Sounds first, then the gesture and material pointers, and only then the base class, which
    // releases the watched references, so no pointer is left to an animation that is already gone.
    control->ReleaseSounds();
    ReleaseGestureResources();
    AnimatedEntityCV::UnloadResources(loading);
}

void ControlledCharacter::ReleaseGestureResources()
{
    // The references themselves go with the animated entity's watch list.
    for (const auto& gesture : control->GetGestures())
    {
        gesture->animation = nullptr;
        for (GestureExtra& extra : gesture->extras)
            extra.animation = extra.after = nullptr;
    }
    iconMaterial = nullptr;
    iconShadowMaterial = nullptr;
}

bool ControlledCharacter::AreResourcesLoaded()
{
    return AnimatedEntityCV::AreResourcesLoaded();
}

void ControlledCharacter::Update(FrameInfo* frameInfo)
{
    AnimatedEntityCV::Update(frameInfo);
    // Without frame info the frame stays at zero seconds and no keys.
    CharacterControl::Frame frame;
    if (frameInfo)
    {
        frame.seconds = frameInfo->GetFrameTime();
        frame.milliseconds = frameInfo->GetFrameTimeMs();
        if (Toolbox::Entities::Interfaces::ControlInput* input = frameInfo->GetControlInput())
            frame.keys = input->GetFirstKeys();
    }
    if (Tasks::Profiles::CorvelleExtension* flags = ProfileFlags())
    {
        frame.subtitleMode = flags->subtitleMode;
        frame.startChapter = flags->startChapter;
    }
    // Set only around the control's update, so a RequestSound made from inside it can use this
    // frame's resource manager; at any other time RequestSound falls back to the stored one.
    currentFrame = frameInfo;
    control->Update(frame);
    currentFrame = nullptr;
}

void ControlledCharacter::CrossFadeCharacter(Gesture& gesture, float seconds)
{
    // The gesture's name, converted to UTF-8, becomes the name of the cross-faded track.
    CrossFade(gesture.animation, Korvane::Strings::ToUtf8(gesture.name), seconds);
}

void ControlledCharacter::CrossFadeExtra(GestureExtra& extra, bool after, float seconds)
{
    Toolbox::Entities::Base::Animation* animation = after ? extra.after : extra.animation;
    std::string name = Korvane::Strings::ToUtf8(after ? extra.afterPath : extra.animationPath);
    // An AnimatedEntityCV is checked first and gets its own CrossFade; any other AnimatedEntity
    // has a new track played on its mixer; a null entity, or one without a mixer, is left
    // unchanged.
    if (auto* game = dynamic_cast<AnimatedEntityCV*>(extra.entity))
        game->CrossFade(animation, std::move(name), seconds);
    else if (auto* animated = dynamic_cast<AnimatedEntity*>(extra.entity))
    {
        if (AnimationMixer* mixer = animated->GetMixer())
            mixer->Play(AnimationMixer::MakeAnimationTrack(std::move(name), animation), seconds);
    }
}

void ControlledCharacter::SendTrigger(std::u16string_view entityName, std::string_view triggerName,
                                      std::u16string_view values)
{
    // Triggers run at once through the scene with this entity as sender; without a scene they are
    // dropped.
    if (scene)
        scene->QueueTriggerNow(this, OptionalWString(std::u16string(entityName)), triggerName,
                               OptionalWString(std::u16string(values)));
}

CharacterControl::ISoundBuffer* ControlledCharacter::RequestSound(std::u16string_view path)
{
    // The current frame's resource manager wins when one is set; otherwise the one kept from
    // loading is used.
    Toolbox::Entities::Base::ResourceMan* resources = currentFrame && currentFrame->GetResourceMan()
                                                          ? currentFrame->GetResourceMan()
                                                          : resourceMan;
    // A null return counts as a failed line in CharacterControl, which then shows only the
    // subtitle for a reading time.
    if (!resources)
        return nullptr;
    return resources->GetSoundBuffer(path, false);
}

void ControlledCharacter::PlayVoice(ISoundBuffer* sound)
{
    // Without a voice, because no scene was known at Initialise, the line plays nowhere.
    if (!voice)
        return;
    voice->PlayBuffer(sound);
    voice->Start(1);
}

} // namespace Corvel::Worlds
