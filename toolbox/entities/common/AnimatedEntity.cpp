/*
 * Wraps an animation mixer and a rigged model reference into a scene entity. LoadXml reads the
 * model path, the default animation and the debug flag. LoadResources hooks the mixer into a
 * skeleton drawer when debug is set. Each PrepareRender hands the model's bind pose to the mixer
 * once, advances the mixer by the frame time and skins the model with the result, which Render
 * then draws with the chosen material alternative. UnloadResources drops the mixer, the model and
 * every watched resource; after that GetMixer returns null and PrepareRender and Render do
 * nothing.
 */
#include "toolbox/entities/common/AnimatedEntity.h"

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/resources/Animation.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/resources/RiggedModel.h"
#include "toolbox/entities/base/resources/RiggedModelRef.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/common/AnimationDebugEntity.h"
#include "toolbox/entities/common/AnimationMixer.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/common/SharedRenderSettings.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/models/RiggedModel.h"

#include <algorithm>
#include <cstring>

namespace Toolbox::Entities::Common
{

using Base::IEntity;
using Korvane::Collections::KeyValues;
using Korvane::IO::XmlNode;

namespace
{

// Registers the class with the entity factory under the name "AnimatedEntity", so the factory can
// create it by that name.
Base::Technical::EntityFactory<AnimatedEntity> factory(u"AnimatedEntity");

// An event's entry: a values text of several entries parses into a root holding them,
// a lone entry ("Path: x;") into the entry itself.
KeyValues* FindEntry(KeyValues* values, std::string_view name)
{
    // An event may carry no values at all; it then has no entry.
    if (!values)
        return nullptr;
    if (KeyValues* child = values->Find(name))
        return child;
    // A lone entry matches only when it has the asked name and carries a value; otherwise the
    // event counts as lacking the entry.
    return values->Name() == name && values->HasValue() ? values : nullptr;
}

} // namespace

// The mixer exists from construction, so LoadXml can queue the default track before any resource
// is loaded.
AnimatedEntity::AnimatedEntity() : mixer(std::make_unique<AnimationMixer>())
{
    SetRenderSettings(SharedRenderSettings::Opaque());
}

AnimatedEntity::~AnimatedEntity()
{
    // A scene unloads its entities before destroying them; this only matters for an
    // entity destroyed without being unloaded.
    if (debugEntity && mixer)
        debugEntity->RemoveMixer(mixer.get());
    if (mixer)
        mixer->ClearTracks();
    if (model)
        model->Release();
    // Each watched resource holds the one reference handed over through WatchResource.
    for (Base::IResource* resource : watched)
        resource->Release();
}

bool AnimatedEntity::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                                 KeyValues* values)
{
    // Built once, on the first call; events not listed here fall through to the base class.
    static const Base::EventTable<AnimatedEntity> table{
        {"SetMaterial", &AnimatedEntity::OnSetMaterial},
        {"SetAnimation", &AnimatedEntity::OnSetAnimation}};
    // An event the table does not handle goes on to IEntity.
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void AnimatedEntity::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    XmlNode* settings = EntityValues::FindChild(element, u"AnimatedEntity");
    if (!settings)
        throw new Korvane::Debug::Exception(u"No AnimatedEntity node.");

    const std::u16string* debugText = settings->GetAttribute(u"debug");
    // Only the exact strings "yes" and "true" switch debug drawing on; any other value, or no
    // attribute, leaves it off.
    debug = debugText && (*debugText == u"yes" || *debugText == u"true");

    // Without a loading interface nothing is requested: the default track is still created,
    // holding no animation, and no model is set.
    Base::ResourceMan* resources = loading ? loading->resourceMan : nullptr;
    if (XmlNode* animationElement = EntityValues::FindChild(settings, u"Animation"))
    {
        const std::u16string* path = animationElement->GetAttribute(u"default");
        // Kept even when no resource manager is available, so GetDefaultAnimationPath reports what
        // the element asked for.
        defaultAnimationPath = path ? std::optional<std::u16string>(*path) : std::nullopt;
        Base::Animation* animation = nullptr;
        if (path && resources)
            animation = resources->GetAnimation(*path, IsBackgroundLoad());
        // A missing animation still gives a track: one that never plays.
        mixer->Play(AnimationMixer::MakeAnimationTrack("Default", animation), DefaultFadeSeconds);
        if (animation)
            animation->Release(); // the track holds its own reference
    }

    const std::u16string* modelPath = settings->GetAttribute(u"model");
    // The model reference is held until UnloadResources or the destructor releases it.
    if (modelPath && resources)
        model = resources->GetRiggedModelRef(*modelPath, IsBackgroundLoad());
}

void AnimatedEntity::LoadResources(LoadingInterface* loading)
{
    // Nothing to do unless debug drawing was asked for and the mixer still exists.
    if (!debug || !mixer)
        return;
    // This entity creates at most one drawer, and only when a scene is available; the scene then
    // owns it.
    if (!debugEntity && loading && loading->GetScene())
    {
        debugEntity = new AnimationDebugEntity();
        loading->GetScene()->AddEntity(debugEntity);
    }
    // AddMixer ignores a mixer already listed, so another LoadResources call does not list it
    // twice.
    if (debugEntity)
        debugEntity->AddMixer(mixer.get());
}

void AnimatedEntity::SceneActivated()
{
    if (model)
    {
        // Acquiring with true and releasing at once leaves the reference count where it was; only
        // the foreground request remains.
        model->Acquire(true);
        model->Release();
    }
}

void AnimatedEntity::UnloadResources(LoadingInterface*)
{
    // The mixer leaves the drawer before it is freed, so the drawer never reads a freed mixer.
    if (mixer)
    {
        if (debugEntity)
            debugEntity->RemoveMixer(mixer.get());
        mixer->ClearTracks();
        mixer.reset();
    }
    if (model)
    {
        model->Release();
        // Nulling the pointer keeps the destructor from releasing the model a second time.
        model = nullptr;
    }
    for (Base::IResource* resource : watched)
        resource->Release();
    // Clearing the list likewise keeps the destructor from releasing these again.
    watched.clear();
}

Base::Matrix4x3 AnimatedEntity::GetHelperMatrix(std::string_view boneName)
{
    Base::Matrix4x3 matrix;
    // After UnloadResources, or for a bone the mixer does not know, -1 leaves the matrix as
    // constructed.
    std::int32_t bone = mixer ? mixer->FindBone(boneName) : -1;
    if (bone >= 0)
        std::memcpy(matrix.m, mixer->GetBoneMatrix(bone).data(), sizeof matrix.m);
    return matrix;
}

void AnimatedEntity::SetBindPose()
{
    // Called every frame, this waits until the model reports loaded, then runs once; bindPoseSet
    // stops repeats.
    if (bindPoseSet || !model || !model->IsLoaded() || !model->GetModel())
        return;
    const Models::RiggedModel* object = model->GetModel()->GetObject();
    if (!object)
        return;
    // The mixer keeps these by name, so bones that first appear later still pick up their bind
    // matrix.
    for (const Models::RiggedModel::Bone& bone : object->GetBones())
        mixer->SetBindMatrix(bone.name, bone.bindMatrix);
    bindPoseSet = true;
}

void AnimatedEntity::PrepareRender(FrameInfo* frameInfo)
{
    if (IsHidden() || !mixer)
        return;
    // Runs before Update, so bones without tracks already rest in their bind pose this frame.
    SetBindPose();
    // With no frame info the pose is recomposed without advancing animation time.
    if (frameInfo)
        mixer->Update(*frameInfo);
    else
        mixer->Update(0.0f);
    // Skinning happens here, once per frame, not in Render.
    if (model)
        model->Skin(*mixer);
}

void AnimatedEntity::Render(Base::RenderContext* context)
{
    if (!model)
        return;
    // Selected on each draw, so a SetMaterial change shows from the next Render.
    model->SelectAlternative(materialAlternative);
    model->Render(context);
}

bool AnimatedEntity::AreResourcesLoaded()
{
    // An absent model does not hold loading up; with nothing watched either, the result is true.
    if (model && !model->IsLoaded())
        return false;
    return std::all_of(watched.begin(), watched.end(),
                       [](Base::IResource* resource) { return resource->IsLoaded(); });
}

bool AnimatedEntity::HaveResourcesFailed()
{
    if (model && model->HasFailed())
        return true;
    return std::any_of(watched.begin(), watched.end(),
                       [](Base::IResource* resource) { return resource->HasFailed(); });
}

Korvane::Debug::Exception* AnimatedEntity::GetResourceError()
{
    // The model's error wins over those of watched resources, which are searched in the order they
    // were watched.
    if (model && model->HasFailed())
        return model->GetError();
    for (Base::IResource* resource : watched)
        if (resource->HasFailed())
            return resource->GetError();
    return nullptr;
}

bool AnimatedEntity::IsType(std::u16string_view typeName) const
{
    return typeName == u"AnimatedEntity" || IEntity::IsType(typeName);
}

AnimationMixer* AnimatedEntity::GetMixer()
{
    return mixer.get();
}

void AnimatedEntity::WatchResource(Base::IResource* resource)
{
    // Null is ignored, so a failed request adds nothing to wait for.
    if (resource)
        watched.push_back(resource);
}

void AnimatedEntity::OnSetMaterial(FrameInfo*, IEntity*, KeyValues* values)
{
    // The current alternative is passed as GetInt's fallback.
    if (KeyValues* entry = FindEntry(values, "Alternative"))
        materialAlternative = entry->GetInt({}, materialAlternative);
}

void AnimatedEntity::OnSetAnimation(FrameInfo* frameInfo, IEntity*, KeyValues* values)
{
    KeyValues* pathEntry = FindEntry(values, "Path");
    if (!pathEntry || !mixer)
        return;
    // A Path entry that yields no string ends the event.
    const char16_t* path = pathEntry->GetWString({}, nullptr);
    if (!path)
        return;
    float speed = 1.0f;
    // The Speed value becomes the mixer's fade time in seconds; 0 makes Play drop every current
    // track and start the new one at full weight.
    if (KeyValues* speedEntry = FindEntry(values, "Speed"))
        speed = speedEntry->GetFloat({}, 1.0f);
    Base::ResourceMan* resources = frameInfo ? frameInfo->GetResourceMan() : nullptr;
    // Without a resource manager for this frame, nothing is played.
    if (!resources)
        return;
    // Needed now: the scene is running.
    Base::Animation* animation = resources->GetAnimation(path, false);
    // The track is named by the UTF-8 form of its path.
    mixer->Play(AnimationMixer::MakeAnimationTrack(Korvane::Strings::ToUtf8(path), animation),
                speed);
    animation->Release(); // the track holds its own reference
}

} // namespace Toolbox::Entities::Common
