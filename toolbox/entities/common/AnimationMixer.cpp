/*
 * Blends animation tracks into one skeleton pose per frame. Tracks form a tree under a "Root"
 * track; a track's effective weight is its own weight times its parent's, and fades move weights
 * linearly over time. Update first advances weights, drops faded tracks and builds bone maps,
 * which add bones by name. It then orders bones parents first, advances animation times while
 * summing weights per bone, and adds weighted keyframes. Last, each bone's averaged translation
 * and rotation become a pose multiplied by its parent's. Bind matrices, kept by name, give
 * undriven bones a resting pose.
 */
#include "toolbox/entities/common/AnimationMixer.h"

#include "toolbox/entities/base/resources/Animation.h"
#include "toolbox/entities/interfaces/FrameInfo.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Toolbox::Entities::Common
{

namespace
{

using Matrix = AnimationMixer::Matrix;
using Quaternion = AnimationMixer::Quaternion;

// A matrix is 12 floats: three rotation rows (0 to 8), then the translation row (9 to 11).
constexpr Matrix Identity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

float Dot(const Quaternion& first, const Quaternion& second)
{
    return first[0] * second[0] + first[1] * second[1] + first[2] * second[2] +
           first[3] * second[3];
}

// The spherical interpolation the blend uses: the shorter way round, plain averaging
// when the two are too close for the sine to be trusted.
Quaternion Slerp(const Quaternion& from, Quaternion to, float fraction)
{
    float cosine = Dot(from, to);
    // q and -q are the same rotation; flipping one makes the blend take the shorter arc.
    if (cosine < 0)
    {
        cosine = -cosine;
        for (float& component : to)
            component = -component;
    }
    // Equal quaternions, or rounding past equal, need no interpolation, and acos is undefined
    // above 1.
    if (cosine >= 1)
        return to;
    float angle = std::acos(cosine);
    float sine = std::sin(angle);
    Quaternion result;
    if (sine < 0.00001f)
    {
        for (std::size_t i = 0; i < 4; ++i)
            result[i] = 0.5f * from[i] + 0.5f * to[i];
        return result;
    }
    // With 90 degrees between the two and fraction 0.5, both scales are sin 45 / sin 90, about
    // 0.707.
    float fromScale = std::sin((1 - fraction) * angle) / sine;
    float toScale = std::sin(fraction * angle) / sine;
    for (std::size_t i = 0; i < 4; ++i)
        result[i] = from[i] * fromScale + to[i] * toScale;
    return result;
}

// Row-vector convention: the rows are the images of the x, y and z axes.
Matrix RotationMatrix(const Quaternion& q, const std::array<float, 3>& translation)
{
    float x = q[0], y = q[1], z = q[2], w = q[3];
    // The quaternion is read as x, y, z, w; the identity quaternion (0, 0, 0, 1) yields the
    // identity rows.
    return {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 2 * (x * y - z * w),
            1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 2 * (x * z + y * w), 2 * (y * z - x * w),
            1 - 2 * (x * x + y * y), translation[0],      translation[1],      translation[2]};
}

// first × second as 4 × 4 affine matrices.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix result;
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t column = 0; column < 3; ++column)
        {
            float sum = a[row * 3] * b[column] + a[row * 3 + 1] * b[3 + column] +
                        a[row * 3 + 2] * b[6 + column];
            // Only the translation row picks up b's translation, so Multiply(local, parent) puts a
            // child's local pose into its parent's space.
            result[row * 3 + column] = row == 3 ? sum + b[9 + column] : sum;
        }
    return result;
}

void AddFrame(AnimationMixer::Bone& bone, const float* frame, float amount)
{
    // A frame holds three translation values, then the rotation quaternion; translations are
    // summed weighted and divided by the bone's total weight in ComposePoses.
    for (std::size_t axis = 0; axis < 3; ++axis)
        bone.translationSum[axis] += frame[axis] * amount;
    Quaternion rotation{frame[3], frame[4], frame[5], frame[6]};
    // The first contribution is taken as it is; each later one is slerped in by its share of the
    // weight so far, a running weighted average. With amounts 0.25 then 0.75, the second is
    // blended in with fraction 0.75 / 1.0.
    if (bone.rotationWeight == 0)
        bone.rotation = rotation;
    else if (rotation != bone.rotation)
        bone.rotation = Slerp(bone.rotation, rotation, amount / (amount + bone.rotationWeight));
    bone.rotationWeight += amount;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Track

AnimationMixer::Track::Track(std::string name) : name(std::move(name)) {}

AnimationMixer::Track::~Track()
{
    // Children are freed one by one so a long sibling list does not recurse.
    Track::DeleteChildren();
}

AnimationMixer::Track* AnimationMixer::Track::Next()
{
    // A pre-order walk: a track's children come before its next sibling.
    if (firstChild)
        return firstChild.get();
    return NextSkippingChildren();
}

AnimationMixer::Track* AnimationMixer::Track::NextSkippingChildren()
{
    // Climbs until some ancestor has a next sibling; past the top of the tree it returns null,
    // which ends the walk.
    for (Track* track = this; track; track = track->parent)
        if (track->nextSibling)
            return track->nextSibling.get();
    return nullptr;
}

std::unique_ptr<AnimationMixer::Track> AnimationMixer::Track::CreateTrack(std::string trackName)
{
    return std::make_unique<Track>(std::move(trackName));
}

void AnimationMixer::Track::SetWeight(float newWeight)
{
    weight = newWeight;
}

void AnimationMixer::Track::FadeTo(float target, float seconds)
{
    targetWeight = target;
    // A fade of no time would never move in Advance; it is a jump.
    if (seconds > 0)
        fadeTimeLeft = seconds;
    else
    {
        fadeTimeLeft = 0;
        weight = target;
    }
}

void AnimationMixer::Track::DeleteChildren()
{
    // Each assignment frees the previous child while taking its sibling; that child's own children
    // go the same way in its destructor.
    std::unique_ptr<Track> child = std::move(firstChild);
    while (child)
        child = std::move(child->nextSibling);
}

void AnimationMixer::Track::Advance(float seconds)
{
    if (seconds != 0 && fadeTimeLeft != 0)
    {
        if (seconds <= fadeTimeLeft)
        {
            // Moving the share of remaining time across the remaining distance makes the fade
            // linear: 0 towards 1 over 2 s, in 0.5 s steps, gives 0.25, then 0.25 + 0.5 / 1.5 ×
            // 0.75 = 0.5.
            weight += seconds / fadeTimeLeft * (targetWeight - weight);
            fadeTimeLeft -= seconds;
        }
        else
        {
            // The last step snaps to the target instead of overshooting it.
            fadeTimeLeft = 0;
            weight = targetWeight;
        }
    }
    // Runs even when seconds is 0, so a weight set directly takes effect this frame.
    UpdateEffectiveWeight();
}

void AnimationMixer::Track::UpdateEffectiveWeight()
{
    // The walk reaches parents before their children, so the parent's effective weight
    // is this frame's: a fade anywhere above a track fades the track too.
    effectiveWeight = parent ? parent->effectiveWeight * weight : weight;
}

AnimationMixer::Track* AnimationMixer::Track::AppendChild(std::unique_ptr<Track> child)
{
    Track* added = child.get();
    child->parent = this;
    std::unique_ptr<Track>* slot = &firstChild;
    // Walks to the end of the sibling list, so children stay in the order they were appended.
    while (*slot)
        slot = &(*slot)->nextSibling;
    *slot = std::move(child);
    return added;
}

AnimationMixer::Track* AnimationMixer::Track::PrependChild(std::unique_ptr<Track> child)
{
    Track* added = child.get();
    child->parent = this;
    child->nextSibling = std::move(firstChild);
    firstChild = std::move(child);
    return added;
}

std::unique_ptr<AnimationMixer::Track> AnimationMixer::Track::Unlink()
{
    // The root has no parent and is never unlinked.
    if (!parent)
        return nullptr;
    std::unique_ptr<Track>* slot = &parent->firstChild;
    while (slot->get() != this)
        slot = &(*slot)->nextSibling;
    // The next sibling takes this track's place, so the list stays joined; the caller owns the
    // returned track and its children.
    std::unique_ptr<Track> self = std::move(*slot);
    *slot = std::move(nextSibling);
    parent = nullptr;
    return self;
}

// ---------------------------------------------------------------------------------------
// AnimationTrack

AnimationMixer::AnimationTrack::AnimationTrack(std::string name) : Track(std::move(name)) {}

AnimationMixer::AnimationTrack::~AnimationTrack()
{
    // Releases the track's reference to its animation.
    SetAnimation(nullptr);
}

void AnimationMixer::AnimationTrack::DeleteChildren()
{
    Track::DeleteChildren();
    // A cleared track also holds no animation reference.
    SetAnimation(nullptr);
}

void AnimationMixer::AnimationTrack::SetAnimation(Base::Animation* newAnimation)
{
    if (animation)
        animation->Release();
    animation = newAnimation;
    // The bone map belongs to the old animation; emptying it makes AdvanceTracks rebuild it once
    // the new one is playable.
    boneMap.clear();
    animationPath.clear();
    if (animation)
    {
        // The track holds its own reference, so callers may release theirs after handing it over.
        animation->Acquire(false);
        animationPath = animation->GetPath();
    }
}

Base::Animation* AnimationMixer::AnimationTrack::GetPlayableAnimation() const
{
    if (!animation || !animation->IsLoaded())
        return nullptr;
    // An animation without frames or with a rate that is not positive cannot be timed;
    // its load refuses it, and a track never plays one.
    float rate = animation->GetFramesPerSecond();
    if (animation->GetFrameCount() < 1 || !(rate > 0) || !std::isfinite(rate))
        return nullptr;
    return animation;
}

void AnimationMixer::AnimationTrack::BuildBoneMap(AnimationMixer& mixer)
{
    Base::Animation* playable = GetPlayableAnimation();
    if (!playable)
        return;
    std::int32_t count = playable->GetBoneCount();
    for (std::int32_t bone = 0; bone < count; ++bone)
    {
        const std::string* parentName = playable->GetBoneParentName(bone);
        // AddBone returns an existing bone of the same name instead of adding a duplicate, so
        // tracks with the same bone names share mixer bones.
        mixer.AddBone(playable->GetBoneName(bone),
                      parentName ? std::optional<std::string_view>(*parentName) : std::nullopt);
    }
    // The map covers the mixer's bones as they are now; bones added later by other tracks lie past
    // its end, so readers clamp to the shorter size and skip entries of -1.
    boneMap.resize(mixer.bones.size());
    for (std::size_t bone = 0; bone < mixer.bones.size(); ++bone)
        boneMap[bone] = playable->FindBone(mixer.bones[bone].name);
}

// ---------------------------------------------------------------------------------------
// AnimationMixer

AnimationMixer::AnimationMixer() : root(std::make_unique<Track>("Root"))
{
    // The root stays at full weight; Update also resets it each frame.
    root->weight = 1;
}

AnimationMixer::~AnimationMixer() = default;

std::unique_ptr<AnimationMixer::AnimationTrack>
AnimationMixer::MakeAnimationTrack(std::string name, Base::Animation* animation)
{
    auto track = std::make_unique<AnimationTrack>(std::move(name));
    // Play sets the starting weight again in either case.
    track->SetWeight(0);
    track->SetAnimation(animation);
    return track;
}

const Matrix& AnimationMixer::GetBoneMatrix(std::int32_t bone) const
{
    // at() throws std::out_of_range for an index outside the bones, negatives included, as they
    // convert to huge sizes.
    return bones.at(std::size_t(bone)).pose;
}

std::int32_t AnimationMixer::GetBoneParent(std::int32_t bone) const
{
    return bones.at(std::size_t(bone)).parent;
}

const std::string& AnimationMixer::GetBoneName(std::int32_t bone) const
{
    return bones.at(std::size_t(bone)).name;
}

std::int32_t AnimationMixer::GetBoneCount() const
{
    return std::int32_t(bones.size());
}

void AnimationMixer::RebuildBoneOrder()
{
    std::int32_t count = GetBoneCount();
    // Parents are resolved by name here, not in AddBone, because a parent may arrive after its
    // child; RemoveBone keeps parentName, so a cut link is resolved again.
    for (Bone& bone : bones)
        if (bone.parent < 0 && bone.parentName)
            bone.parent = FindBone(*bone.parentName);
    // A bone named as its own parent becomes a root.
    for (std::int32_t index = 0; index < count; ++index)
        if (bones[std::size_t(index)].parent == index)
            bones[std::size_t(index)].parent = -1;

    // A parent chain longer than the bone count is a loop (parents named in a circle);
    // such a chain is cut there rather than followed for ever.
    auto isAncestor = [&](std::int32_t ancestor, std::int32_t bone)
    {
        std::int32_t steps = 0;
        for (std::int32_t at = bones[std::size_t(bone)].parent; at >= 0 && steps < count;
             at = bones[std::size_t(at)].parent, ++steps)
            if (at == ancestor)
                return true;
        return false;
    };

    // Each bone goes before the first placed bone that descends from it, so every bone
    // comes before all its descendants.
    boneOrder.clear();
    // Bone 0 "hand" with parent 1 "arm": the order starts as [0]; 1 is an ancestor of 0 and goes
    // before it, giving [1, 0].
    for (std::int32_t bone = 0; bone < count; ++bone)
    {
        auto position = std::find_if(boneOrder.begin(), boneOrder.end(),
                                     [&](std::int32_t placed) { return isAncestor(bone, placed); });
        boneOrder.insert(position, bone);
    }
    bonesChanged = false;
}

void AnimationMixer::Clear()
{
    // Only tracks go; bones and bind matrices stay.
    ClearTracks();
}

void AnimationMixer::RemoveBone(std::int32_t bone)
{
    if (bone < 0 || bone >= GetBoneCount())
        return;
    bones.erase(bones.begin() + bone);
    // Parents above the removed index shift down by one, and children of the removed bone become
    // roots: removing bone 2 turns parent 3 into 2 and parent 2 into -1.
    for (Bone& other : bones)
        if (other.parent == bone)
            other.parent = -1;
        else if (other.parent > bone)
            --other.parent;
    for (Track* track = root.get(); track; track = track->Next())
        if (track->IsAnimationTrack())
        {
            auto& map = static_cast<AnimationTrack*>(track)->boneMap;
            // Keeps every bone map aligned with the new bone indices.
            if (std::size_t(bone) < map.size())
                map.erase(map.begin() + bone);
        }
    MarkBonesChanged();
}

void AnimationMixer::ClearTracks()
{
    root->DeleteChildren();
}

void AnimationMixer::GetExtents(std::array<float, 3>& minimum, std::array<float, 3>& maximum,
                                bool accumulate) const
{
    // With no bones, minimum and maximum are left as given even when accumulate is false.
    if (bones.empty())
        return;
    if (!accumulate)
    {
        // Large sentinels, so the first bone's position replaces them.
        minimum = {1e10f, 1e10f, 1e10f};
        maximum = {-1e10f, -1e10f, -1e10f};
    }
    for (const Bone& bone : bones)
        for (std::size_t axis = 0; axis < 3; ++axis)
        {
            minimum[axis] = std::min(minimum[axis], bone.pose[9 + axis]);
            maximum[axis] = std::max(maximum[axis], bone.pose[9 + axis]);
        }
}

AnimationMixer::Track* AnimationMixer::Play(std::unique_ptr<Track> track, float fadeSeconds)
{
    if (!track)
        return nullptr;
    if (fadeSeconds != 0)
    {
        // The unnamed fade-out track takes over every current track, so their effective weights
        // fade with it while their own weights stay.
        std::unique_ptr<Track> fadeOut = root->CreateTrack("");
        fadeOut->firstChild = std::move(root->firstChild);
        // The moved children must point at their new parent; otherwise effective weights and
        // NextSkippingChildren would still use the root.
        for (Track* child = fadeOut->firstChild.get(); child; child = child->nextSibling.get())
            child->parent = fadeOut.get();
        fadeOut->SetWeight(1);
        // A negative fade time also lands here; FadeTo then jumps both weights at once.
        fadeOut->FadeTo(0, fadeSeconds);
        // Once at weight 0, AdvanceTracks deletes it along with the old tracks; repeated Play
        // calls nest earlier fade-outs inside the newest.
        fadeOut->SetRemovedWhenFaded(true);
        root->PrependChild(std::move(fadeOut));
        Track* added = root->AppendChild(std::move(track));
        added->SetWeight(0);
        added->FadeTo(1, fadeSeconds);
        return added;
    }
    // With zero fade the old tracks are deleted at once and the new one plays at full weight.
    root->DeleteChildren();
    Track* added = root->AppendChild(std::move(track));
    added->SetWeight(1);
    return added;
}

void AnimationMixer::SetRoot(std::unique_ptr<Track> newRoot)
{
    // A null root is ignored; replacing the root destroys the old tree.
    if (newRoot)
        root = std::move(newRoot);
}

AnimationMixer::Track* AnimationMixer::FindTrack(std::string_view path) const
{
    if (path.empty())
        return root.get();
    // Only the part before the first '/', at most 1023 characters, is matched, and only against
    // the root's direct children: "Default/arm" finds the child named "Default".
    std::string_view segment = path.substr(0, std::min<std::size_t>(path.find('/'), 1023));
    for (Track* child = root->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->GetName() == segment)
            return child;
    return nullptr;
}

std::int32_t AnimationMixer::FindBone(std::string_view name) const
{
    // A linear search by name; the first match wins.
    for (std::size_t bone = 0; bone < bones.size(); ++bone)
        if (bones[bone].name == name)
            return std::int32_t(bone);
    return -1;
}

std::int32_t AnimationMixer::AddBone(std::string_view name,
                                     std::optional<std::string_view> parentName)
{
    std::int32_t existing = FindBone(name);
    if (existing >= 0)
    {
        // An existing bone keeps its first parent name and bind matrix; it is only marked used.
        bones[std::size_t(existing)].used = true;
        return existing;
    }
    Bone bone;
    bone.name = name;
    if (parentName)
        bone.parentName = std::string(*parentName);
    // A bind matrix set before the bone existed is applied here.
    for (const auto& [boneName, matrix] : bindMatrices)
        if (boneName == name)
            bone.bindMatrix = matrix;
    bones.push_back(std::move(bone));
    // The bone order is rebuilt at the next Update.
    MarkBonesChanged();
    return GetBoneCount() - 1;
}

void AnimationMixer::RemoveUnusedBones()
{
    // Walking backwards keeps the indices of bones not yet visited unchanged by each removal; used
    // reflects which bones playable tracks mapped in the last Update.
    for (std::int32_t bone = GetBoneCount() - 1; bone >= 0; --bone)
        if (!bones[std::size_t(bone)].used)
            RemoveBone(bone);
}

void AnimationMixer::SetBindMatrix(std::string_view boneName, const Matrix& matrix)
{
    auto known = std::find_if(bindMatrices.begin(), bindMatrices.end(),
                              [&](const auto& entry) { return entry.first == boneName; });
    if (known != bindMatrices.end())
        known->second = matrix;
    else
        bindMatrices.emplace_back(std::string(boneName), matrix);
    // The bone is updated now if it exists; the stored entry covers bones added later.
    std::int32_t bone = FindBone(boneName);
    if (bone >= 0)
        bones[std::size_t(bone)].bindMatrix = matrix;
}

void AnimationMixer::Update(const Interfaces::FrameInfo& frameInfo)
{
    Update(frameInfo.GetFrameTime());
}

void AnimationMixer::Update(float seconds)
{
    for (Bone& bone : bones)
        bone.used = false;
    root->weight = 1;

    // Weights and bone maps come first, because building a map can add bones, which the order
    // rebuild then covers.
    AdvanceTracks(seconds);
    if (bonesChanged)
        RebuildBoneOrder();

    for (Bone& bone : bones)
    {
        bone.totalWeight = 0;
        bone.rotationWeight = 0;
        bone.translationSum = {0, 0, 0};
        bone.rotation = {0, 0, 0, 0};
    }

    // Times and per-bone total weights get a pass of their own, since ComposePoses divides
    // translations by the full total.
    for (Track* track = root.get(); track; track = track->Next())
        if (track->IsAnimationTrack())
            AdvanceAnimationTime(*static_cast<AnimationTrack*>(track), seconds);

    // Tracks at zero effective weight add nothing, like a track at the start of its fade-in.
    for (Track* track = root.get(); track; track = track->Next())
        if (track->IsAnimationTrack() && track->effectiveWeight != 0)
            Accumulate(*static_cast<AnimationTrack*>(track));

    ComposePoses();
}

void AnimationMixer::AdvanceTracks(float seconds)
{
    Track* track = root.get();
    while (track)
    {
        track->Advance(seconds);
        // The root is never removed, since it has no parent.
        if (track->removeWhenFaded && track->weight == 0 && track->parent)
        {
            // The next track is found before Unlink, which cuts the parent link the walk needs;
            // the removed track's children are skipped with it.
            Track* following = track->NextSkippingChildren();
            track->Unlink(); // deleted here, with its children
            track = following;
            continue;
        }
        if (track->IsAnimationTrack())
        {
            auto* animationTrack = static_cast<AnimationTrack*>(track);
            // An empty map means a new or changed animation; it is built once the animation is
            // playable.
            if (animationTrack->boneMap.empty() && animationTrack->GetPlayableAnimation())
                animationTrack->BuildBoneMap(*this);
        }
        track = track->Next();
    }
}

void AnimationMixer::AdvanceAnimationTime(AnimationTrack& track, float seconds)
{
    Base::Animation* animation = track.GetPlayableAnimation();
    if (!animation)
        return;
    float rate = animation->GetFramesPerSecond();
    float frames = float(animation->GetFrameCount());
    track.time += seconds;
    // The position in frames: at 30 fps, a time of 0.5 s gives 15.
    float position = track.time * rate;
    if (position >= frames)
    {
        if (track.looping)
        {
            // A frame longer than the whole animation still lands inside it.
            track.time = std::fmod(track.time, frames / rate);
            // For 60 frames at 30 fps, a time of 2.1 s wraps to 0.1 s, giving position 3.
            position = std::min(track.time * rate, frames - 1);
        }
        else
        {
            // A track that does not loop stops on its last frame and stays there.
            track.time = (frames - 1) / rate;
            position = frames - 1;
        }
    }
    // A negative time cannot give a negative frame.
    position = std::max(position, 0.0f);
    // frame is the whole part of the position; blend is the fraction towards the next frame.
    track.frame = std::int32_t(position);
    track.blend = position - float(track.frame);
    // One frame has nothing to blend towards; very long play times lose the precision
    // the fraction needs.
    if (animation->GetFrameCount() == 1 || track.time > 1000 / rate)
        track.blend = 0;

    std::size_t mapped = std::min(track.boneMap.size(), bones.size());
    for (std::size_t bone = 0; bone < mapped; ++bone)
        if (track.boneMap[bone] != -1)
        {
            // Each track adds its effective weight to every bone it maps, and marks the bone used
            // for RemoveUnusedBones.
            bones[bone].totalWeight += track.effectiveWeight;
            bones[bone].used = true;
        }
}

void AnimationMixer::Accumulate(AnimationTrack& track)
{
    Base::Animation* animation = track.GetPlayableAnimation();
    if (!animation)
        return;
    float weight = track.effectiveWeight;
    // The track's weight is split between two keyframes: weight 0.8 with blend 0.25 gives 0.6 and
    // 0.2, which add up to what AdvanceAnimationTime counted.
    float current = weight * (1 - track.blend);
    float next = weight * track.blend;
    std::int32_t frame = track.frame;
    std::size_t mapped = std::min(track.boneMap.size(), bones.size());
    for (std::size_t bone = 0; bone < mapped; ++bone)
    {
        std::int32_t source = track.boneMap[bone];
        if (source == -1)
            continue;
        AddFrame(bones[bone], animation->GetFrame(source, frame).data(), current);
        if (track.blend > 0)
            AddFrame(bones[bone], animation->GetFrame(source, frame + 1).data(), next);
    }
}

void AnimationMixer::ComposePoses()
{
    // boneOrder puts parents first, so parentPose is already this frame's.
    for (std::int32_t index : boneOrder)
    {
        Bone& bone = bones[std::size_t(index)];
        const Matrix* parentPose =
            bone.parent >= 0 ? &bones[std::size_t(bone.parent)].pose : nullptr;
        if (bone.totalWeight == 0)
        {
            // Nothing moves this bone this frame: it keeps its bind pose, so the skinned
            // mesh around it rests instead of collapsing.
            bone.pose = bone.bindMatrix ? *bone.bindMatrix : parentPose ? *parentPose : Identity;
            continue;
        }
        std::array<float, 3> translation;
        // A weighted average: two tracks of weight 0.5 with x at 2 and 4 give (1 + 2) / 1 = 3.
        for (std::size_t axis = 0; axis < 3; ++axis)
            translation[axis] = bone.translationSum[axis] / bone.totalWeight;
        Quaternion rotation = bone.rotation;
        // Running slerps may leave the rotation off unit length, so it is normalized; a zero
        // rotation becomes the identity.
        float length = std::sqrt(Dot(rotation, rotation));
        if (length > 0)
            for (float& component : rotation)
                component /= length;
        else
            rotation = {0, 0, 0, 1};
        bone.pose = RotationMatrix(rotation, translation);
        // Local pose times parent pose carries the bone into its parent's space.
        if (parentPose)
            bone.pose = Multiply(bone.pose, *parentPose);
    }
}

} // namespace Toolbox::Entities::Common
