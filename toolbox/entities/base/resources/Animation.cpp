/*
 * Loads an animation model object through the manager's file system into an owned
 * Models::Animation, and answers timing, bone and frame queries by forwarding them to it. LoadStep
 * checks the object before taking ownership, so a loaded resource has at least one frame and a
 * frame rate above 0. UnloadStep drops the object, and the queries need it present.
 */
#include "toolbox/entities/base/resources/Animation.h"

#include "core/debug/Exception.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/models/Animation.h"
#include "toolbox/models/LoadObject.h"

namespace Toolbox::Entities::Base
{

using Korvane::Debug::Exception;

Animation::Animation(ResourceMan* owner, std::u16string path) : IResource(owner, std::move(path)) {}

Animation::~Animation() = default;

const Models::Animation* Animation::GetObject() const
{
    return object.get();
}

std::int32_t Animation::LoadStep(Korvane::Tasks::Task*)
{
    // LoadObject returns a generic model object; the dynamic_cast below refuses a file that holds
    // another kind of object.
    std::unique_ptr<Models::IObject> loaded = Models::LoadObject(GetManager()->GetFiles(), GetPath());
    auto* animation = dynamic_cast<Models::Animation*>(loaded.get());
    if (!animation)
        throw new Exception(u"Cannot load Animation: \u00AB" + GetPath() + u"\u00BB");
    if (animation->GetLength() == 0)
        throw new Exception(u"Animation \u00AB" + GetPath() + u"\u00BB has no frames.");
    // Also refuses NaN.
    if (!(animation->GetFramesPerSecond() > 0.0f))
        throw new Exception(u"Animation \u00AB" + GetPath() + u"\u00BB has no frame rate above 0.");
    // Ownership moves from the generic pointer to the typed one only after every check has passed;
    // when a check throws, `loaded` still frees the object as the stack unwinds.
    loaded.release();
    object.reset(animation);
    return 0;
}

std::int32_t Animation::UnloadStep(Korvane::Tasks::Task*)
{
    object.reset();
    return 0;
}

float Animation::GetFramesPerSecond() const
{
    return object->GetFramesPerSecond();
}

std::int32_t Animation::GetFrameCount() const
{
    return static_cast<std::int32_t>(object->GetLength());
}

float Animation::GetDuration() const
{
    // Example: 60 frames at 30 frames per second give 2 seconds; the load checks keep the divisor
    // above 0.
    return static_cast<float>(object->GetLength()) / object->GetFramesPerSecond();
}

std::int32_t Animation::FindBone(std::string_view name) const
{
    return object->FindBone(name);
}

const std::string& Animation::GetBoneName(std::int32_t bone) const
{
    return object->GetBones().at(static_cast<std::size_t>(bone)).name;
}

const std::string* Animation::GetBoneParentName(std::int32_t bone) const
{
    const auto& bones = object->GetBones();
    std::int32_t parent = bones.at(static_cast<std::size_t>(bone)).parent;
    // A parent index outside the bone list, such as −1 for a root bone, yields null instead of
    // throwing the way at() does.
    if (parent < 0 || static_cast<std::size_t>(parent) >= bones.size())
        return nullptr;
    return &bones[static_cast<std::size_t>(parent)].name;
}

std::int32_t Animation::GetBoneCount() const
{
    return static_cast<std::int32_t>(object->GetBones().size());
}

const Animation::Frame& Animation::GetFrame(std::int32_t bone, std::int32_t frame) const
{
    // Negative frames become frame 0 before the cast to unsigned, which would otherwise turn −1
    // into a huge index.
    return object->GetFrame(static_cast<std::uint32_t>(bone), static_cast<std::uint32_t>(frame < 0 ? 0 : frame));
}

} // namespace Toolbox::Entities::Base
