#pragma once
// Blends skeletal animations into one pose per frame.
//
// The mixer holds a tree of tracks under a root of weight 1. Each track has a weight that
// can fade towards a target over time; an animation track plays one animation resource.
// Every frame the tracks advance, and each bone's position and rotation are blended over
// the animation tracks that move it, in proportion to their effective weights (the
// product of their own weight and every ancestor's). The result is one matrix per bone
// with the parents applied, read by skinning and by entities attached to the bones.
//
// Bones come from the animations (each track adds the bones of its animation once it is
// loaded) and from callers (`AddBone`). A bone that no track moves in a frame keeps its
// bind pose: the matrix given with `SetBindMatrix`, or its parent's pose when none was
// given.
//
// One thread at a time: the frame task of the entity that owns the mixer.

#include "toolbox/entities/interfaces/IAnimationFrame.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Toolbox::Entities::Base
{
class Animation;
} // namespace Toolbox::Entities::Base

namespace Toolbox::Entities::Interfaces
{
class FrameInfo;
} // namespace Toolbox::Entities::Interfaces

namespace Toolbox::Entities::Common
{

class AnimationMixer : public Interfaces::IAnimationFrame
{
public:
    using Quaternion = std::array<float, 4>; // x, y, z, w

    class AnimationTrack;

    // A node of the track tree. A parent owns its children; a track that is unlinked
    // belongs to whoever unlinked it.
    class Track
    {
    public:
        explicit Track(std::string name);
        virtual ~Track();
        Track(const Track&) = delete;
        Track& operator=(const Track&) = delete;

        // Depth first: the first child, else the next sibling, else the next sibling of
        // the nearest ancestor that has one; null at the end of the walk from the root.
        virtual Track* Next();
        virtual bool IsAnimationTrack() const { return false; }
        // A new plain track, not linked anywhere.
        virtual std::unique_ptr<Track> CreateTrack(std::string name);
        virtual void SetWeight(float newWeight);
        // Moves the weight linearly to `target` over `seconds` of frame time; 0 seconds
        // (or less) sets it at once.
        virtual void FadeTo(float target, float seconds);
        virtual void DeleteChildren();
        // Moves the fade on by `seconds` and recomputes the effective weight.
        virtual void Advance(float seconds);
        virtual void UpdateEffectiveWeight();

        // Links `child` as the last (or first) child of this track and returns it.
        Track* AppendChild(std::unique_ptr<Track> child);
        Track* PrependChild(std::unique_ptr<Track> child);
        // Takes the track out of its parent's list; it keeps its own children.
        std::unique_ptr<Track> Unlink();
        // The track that follows this one in the walk when its children are skipped.
        Track* NextSkippingChildren();

        const std::string& GetName() const { return name; }
        Track* GetParent() const { return parent; }
        Track* GetFirstChild() const { return firstChild.get(); }
        Track* GetNextSibling() const { return nextSibling.get(); }
        float GetWeight() const { return weight; }
        float GetTargetWeight() const { return targetWeight; }
        float GetFadeTimeLeft() const { return fadeTimeLeft; }
        float GetEffectiveWeight() const { return effectiveWeight; }
        float GetTime() const { return time; }
        void SetTime(float seconds) { time = seconds; }
        std::int32_t GetFrame() const { return frame; }
        float GetBlend() const { return blend; }
        bool IsLooping() const { return looping; }
        void SetLooping(bool loop) { looping = loop; }
        bool IsRemovedWhenFaded() const { return removeWhenFaded; }
        void SetRemovedWhenFaded(bool remove) { removeWhenFaded = remove; }

    protected:
        friend class AnimationMixer;

        std::string name;
        Track* parent = nullptr;
        std::unique_ptr<Track> firstChild;
        std::unique_ptr<Track> nextSibling; // each child owns the one after it
        float weight = 0;
        float targetWeight = 0;
        float fadeTimeLeft = 0;
        float effectiveWeight = 0;
        float time = 0;
        std::int32_t frame = 0;
        float blend = 0;
        bool looping = true;
        bool removeWhenFaded = false;
    };

    // A track that plays one animation resource. It holds one reference on the
    // animation and starts playing once the animation is loaded.
    class AnimationTrack : public Track
    {
    public:
        explicit AnimationTrack(std::string name);
        ~AnimationTrack() override;

        bool IsAnimationTrack() const override { return true; }
        // Also lets go of the animation.
        void DeleteChildren() override;
        // Adds the animation's bones to the mixer and maps every mixer bone to the
        // animation's bone of the same name (-1 when it has none).
        virtual void BuildBoneMap(AnimationMixer& mixer);
        // Releases the previous animation and takes a background reference on the new
        // one (which may be null: a track that never plays).
        virtual void SetAnimation(Base::Animation* newAnimation);

        Base::Animation* GetAnimation() const { return animation; }
        const std::u16string& GetAnimationPath() const { return animationPath; }
        const std::vector<std::int32_t>& GetBoneMap() const { return boneMap; }
        // The animation when it is loaded and playable (frames and a positive rate).
        Base::Animation* GetPlayableAnimation() const;

    private:
        friend class AnimationMixer;

        Base::Animation* animation = nullptr;
        std::u16string animationPath;
        std::vector<std::int32_t> boneMap;
    };

    struct Bone
    {
        std::string name;
        std::optional<std::string> parentName;
        std::int32_t parent = -1;
        bool used = true;
        float totalWeight = 0;
        float rotationWeight = 0;
        std::array<float, 3> translationSum{0, 0, 0};
        Quaternion rotation{0, 0, 0, 0};
        Matrix pose{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        // Model space; set by the owner of the skinned model.
        std::optional<Matrix> bindMatrix;
    };

    AnimationMixer();
    ~AnimationMixer() override;
    AnimationMixer(const AnimationMixer&) = delete;
    AnimationMixer& operator=(const AnimationMixer&) = delete;

    // A track named `name` with weight 0 playing `animation` (null: never plays).
    static std::unique_ptr<AnimationTrack> MakeAnimationTrack(std::string name,
                                                              Base::Animation* animation);

    const Matrix& GetBoneMatrix(std::int32_t bone) const override;
    std::int32_t GetBoneParent(std::int32_t bone) const override;
    const std::string& GetBoneName(std::int32_t bone) const override;
    std::int32_t GetBoneCount() const override;

    virtual void MarkBonesChanged() { bonesChanged = true; }
    // Resolves parents by name and orders the bones so that parents come before their
    // children.
    virtual void RebuildBoneOrder();
    virtual void Clear();
    virtual void RemoveBone(std::int32_t bone);
    virtual void ClearTracks();
    // The bounding box of the bones' pose translations; with `accumulate` false the box
    // starts empty. Nothing changes when there are no bones.
    virtual void GetExtents(std::array<float, 3>& minimum, std::array<float, 3>& maximum,
                            bool accumulate) const;
    // Starts `track`: with a fade, everything playing so far moves under one track that
    // fades out while the new one fades in; without, everything else is dropped at once.
    virtual Track* Play(std::unique_ptr<Track> track, float fadeSeconds);
    virtual void SetRoot(std::unique_ptr<Track> newRoot);
    virtual Track* GetRoot() const { return root.get(); }
    // The root's first child named like the path's first segment (up to "/"); the root
    // itself for an empty path; null when none matches.
    virtual Track* FindTrack(std::string_view path) const;
    // One frame of the frame information's scaled frame time.
    virtual void Update(const Interfaces::FrameInfo& frameInfo);
    virtual std::int32_t FindBone(std::string_view name) const;
    virtual std::int32_t AddBone(std::string_view name, std::optional<std::string_view> parentName);
    virtual void RemoveUnusedBones();

    // One frame of `seconds` of scaled frame time.
    void Update(float seconds);
    // The pose a bone takes in frames where no track moves it (model space).
    void SetBindMatrix(std::string_view boneName, const Matrix& matrix);

    const std::vector<Bone>& GetBones() const { return bones; }
    const std::vector<std::int32_t>& GetBoneOrder() const { return boneOrder; }

private:
    void AdvanceTracks(float seconds);
    void AdvanceAnimationTime(AnimationTrack& track, float seconds);
    void Accumulate(AnimationTrack& track);
    void ComposePoses();

    std::unique_ptr<Track> root;
    std::vector<Bone> bones;
    std::vector<std::int32_t> boneOrder;
    bool bonesChanged = false;
    // Bind matrices by bone name, kept for bones that a track adds later.
    std::vector<std::pair<std::string, Matrix>> bindMatrices;
};

} // namespace Toolbox::Entities::Common
