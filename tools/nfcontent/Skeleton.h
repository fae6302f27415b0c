#pragma once
// A skeleton from "bone" statements: name, parent, bind position and rotation in model
// space, and optionally the tail (the point the bone reaches; otherwise the mean of its
// children's heads). Skinned models take their bind matrices and skin weights from it;
// animations take each bone's rest pose relative to its parent.
//
//   bone Pelvis at=0,0.52,0
//   bone Spine parent=Pelvis at=0,0.62,-0.01 rotate=0,0,0 tail=0,0.8,0

#include "Geometry.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace NfContent
{

class Recipe;

class Skeleton
{
public:
    static constexpr int MaximumInfluences = 4;

    struct Bone
    {
        std::string name;
        int parent = -1;
        Affine bind;  // model space
        Affine local; // relative to the parent's bind
        Vector3 head, tail;
    };
    using Influences = std::array<std::pair<int, float>, MaximumInfluences>;

    static Skeleton FromRecipe(const Recipe& recipe);

    const std::vector<Bone>& Bones() const { return bones; }
    int Find(const std::string& name) const;

    // Up to four bones with weights summing to 1 (unused entries: bone 0, weight 0),
    // heaviest first, from the distance of `point` to each allowed bone's segment;
    // every bone is allowed when the list is empty.
    Influences Weigh(const Vector3& point, const std::vector<int>& allowed) const;

private:
    std::vector<Bone> bones;
};

} // namespace NfContent
