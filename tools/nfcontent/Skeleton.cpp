/*
 * Builds a skeleton from the recipe's "bone" statements and derives skin weights from it. Bones
 * are read in statement order and a parent must already be defined, so every parent index points
 * to an earlier bone. Tails left unset are filled in only after all bones are read, since they
 * depend on the children's heads. Weigh ranks bones by the distance from a point to each bone's
 * head-to-tail segment.
 */
#include "Skeleton.h"

#include "Recipe.h"

#include <algorithm>

namespace NfContent
{

namespace
{

// Clamping t to 0..1 measures to the segment, not the line: with a at the origin, b=(0,1,0) and
// p=(1,2,0), t clamps from 2 to 1 and the distance is 1. A zero-length segment measures from a.
float DistanceToSegment(const Vector3& p, const Vector3& a, const Vector3& b)
{
    Vector3 ab = b - a;
    float lengthSquared = Vector3::Dot(ab, ab);
    float t =
        lengthSquared > 0 ? std::clamp(Vector3::Dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0;
    return (p - (a + ab * t)).Length();
}

} // namespace

Skeleton Skeleton::FromRecipe(const Recipe& recipe)
{
    Skeleton skeleton;
    // Kept beside the bones because a missing tail defaults to the head and could not be told
    // apart later.
    std::vector<bool> hasTail;
    for (const Statement& statement : recipe.statements)
    {
        if (statement.keyword != "bone")
            continue;
        if (statement.words.size() != 1)
            statement.Fail("a bone needs one name");
        Bone bone;
        bone.name = statement.words[0];
        if (skeleton.Find(bone.name) >= 0)
            statement.Fail("bone " + bone.name + " is defined twice");
        if (statement.Has("parent"))
        {
            bone.parent = skeleton.Find(statement.Text("parent"));
            if (bone.parent < 0)
                statement.Fail("the parent " + statement.Text("parent") +
                               " must come before its children");
        }
        bone.head = statement.Vector("at", {});
        Quaternion rotation = Quaternion::FromEulerDegrees(statement.Vector("rotate", {}));
        bone.bind = Affine::Rotation(rotation).Then(Affine::Translation(bone.head));
        bone.local =
            bone.parent < 0
                ? bone.bind
                : bone.bind.Then(skeleton.bones[std::size_t(bone.parent)].bind.RigidInverse());
        bone.tail = statement.Vector("tail", bone.head);
        hasTail.push_back(statement.Has("tail"));
        skeleton.bones.push_back(bone);
    }
    for (std::size_t i = 0; i < skeleton.bones.size(); ++i)
    {
        if (hasTail[i])
            continue;
        Vector3 sum;
        int children = 0;
        for (const Bone& child : skeleton.bones)
            if (child.parent == int(i))
                sum = sum + child.head, ++children;
        // Children at (0,1,0) and (0,1,0.2) give a tail at (0,1,0.1); a bone with no children and
        // no tail keeps its tail at its head.
        if (children > 0)
            skeleton.bones[i].tail = sum * (1.0f / float(children));
    }
    return skeleton;
}

int Skeleton::Find(const std::string& name) const
{
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name)
            return int(i);
    return -1;
}

Skeleton::Influences Skeleton::Weigh(const Vector3& point, const std::vector<int>& allowed) const
{
    std::vector<std::pair<int, float>> candidates;
    for (std::size_t i = 0; i < bones.size(); ++i)
    {
        if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), int(i)) == allowed.end())
            continue;
        // Inverse fourth power of the distance: a vertex follows its nearest bone and
        // blends smoothly where two bones meet (elbows, knees, the neck).
        float distance = DistanceToSegment(point, bones[i].head, bones[i].tail) + 0.005f;
        // The 0.005 added to each distance keeps a vertex lying on a segment from dividing by
        // zero; distances 0.1 and 0.2 become 0.105 and 0.205, weights about 14.5 to 1.
        float d2 = distance * distance;
        candidates.push_back({int(i), 1.0f / (d2 * d2)});
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    if (candidates.size() > std::size_t(MaximumInfluences))
        candidates.resize(MaximumInfluences);
    float total = 0;
    for (const auto& candidate : candidates)
        total += candidate.second;
    // Negligible influences are dropped so that skinning stops at the first zero weight.
    std::vector<std::pair<int, float>> kept;
    // The heaviest of the four holds at least a quarter of the total, so it is never dropped; the
    // rest are renormalised to sum to 1. If no allowed index names a bone, every entry stays bone
    // 0, weight 0.
    for (const auto& candidate : candidates)
        if (total > 0 && candidate.second / total >= 0.02f)
            kept.push_back(candidate);
    float keptTotal = 0;
    for (const auto& entry : kept)
        keptTotal += entry.second;
    Influences influences;
    influences.fill({0, 0.0f});
    for (std::size_t i = 0; i < kept.size(); ++i)
        influences[i] = {kept[i].first, kept[i].second / keptTotal};
    return influences;
}

} // namespace NfContent
