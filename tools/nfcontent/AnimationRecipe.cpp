/*
 * Builds an engine Animation from a recipe's "bone", "animation" and "pose" statements. Build
 * reads the skeleton, takes fps, length and looping from the animation statement, and collects
 * each bone's rotation and move keys from the poses. It then sorts each bone's keys by time and
 * samples every bone at each frame: Around finds the keys around the time and an eased fraction,
 * rotations are slerped and offsets blended linearly. The sampled rotation is composed with the
 * bone's rest rotation and the offset added to its rest position.
 */
#include "AnimationRecipe.h"

#include "Recipe.h"
#include "Skeleton.h"
#include "core/strings/String.h"
#include "toolbox/models/Animation.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace NfContent
{

using Toolbox::Models::Animation;

namespace
{

// A value at a time in seconds; one bone's keys are sorted by time before Around sees them.
template <typename Value> struct Key
{
    float time;
    Value value;
};

// The keys around time t (wrapping when looping), and the eased fraction between them.
template <typename Value>
void Around(const std::vector<Key<Value>>& keys, float t, bool loop, float length, Value& a,
            Value& b, float& s)
{
    // When looping, the last key is copied in front, shifted back by the length, and the first key
    // is appended, shifted forward. Example: length 4, keys at 0 and 2 give times -2, 0, 2, 4, so
    // t=3 falls halfway between the key at 2 and the first key's value.
    std::vector<Key<Value>> extended = keys;
    if (loop)
    {
        extended.insert(extended.begin(), {keys.back().time - length, keys.back().value});
        extended.push_back({keys.front().time + length, keys.front().value});
    }
    // Before the first key of a non-looping list, the first value holds.
    if (t <= extended.front().time)
    {
        a = b = extended.front().value;
        s = 0;
        return;
    }
    for (std::size_t i = 0; i + 1 < extended.size(); ++i)
        if (t <= extended[i + 1].time)
        {
            float span = extended[i + 1].time - extended[i].time;
            float linear = span > 0 ? (t - extended[i].time) / span : 1;
            a = extended[i].value;
            b = extended[i + 1].value;
            // Smoothstep 3s²-2s³ eases in and out of each key: a linear 0.25 becomes 0.15625, and
            // 0.5 stays 0.5.
            s = linear * linear * (3 - 2 * linear);
            return;
        }
    // After the last key of a non-looping list, the last value holds.
    a = b = extended.back().value;
    s = 0;
}

} // namespace

std::unique_ptr<Animation> AnimationRecipe::Build(const Recipe& recipe, const std::string& name)
{
    recipe.RefuseVariants();
    Skeleton skeleton = Skeleton::FromRecipe(recipe);
    if (skeleton.Bones().empty())
        throw RecipeError(recipe.path + ": an animation needs a skeleton (bone statements)");
    float fps = 25, length = 0;
    bool loop = false, declared = false;
    std::vector<std::vector<Key<Quaternion>>> rotations(skeleton.Bones().size());
    std::vector<std::vector<Key<Vector3>>> moves(skeleton.Bones().size());
    for (const Statement& s : recipe.statements)
    {
        if (s.keyword == "bone")
            continue;
        if (s.keyword == "animation")
        {
            fps = s.Number("fps", 25);
            length = s.RequiredNumber("length");
            loop = s.HasWord("loop");
            // Written as negations so that a NaN fps or length fails too.
            if (!(fps > 0 && fps <= 120) || !(length > 0 && length <= 600))
                s.Fail("fps must be above 0 (up to 120) and length above 0 (up to 600 seconds)");
            declared = true;
            continue;
        }
        if (s.keyword != "pose")
            s.Fail("unknown statement \"" + s.keyword + "\"");
        // A pose's time is checked against the length, so the animation statement must come first.
        if (!declared)
            s.Fail("\"animation\" must come before the poses");
        float time = s.RequiredNumber("time");
        if (time < 0 || time > length)
            s.Fail("a pose's time must lie within the animation");
        for (const auto& [key, value] : s.values)
        {
            if (key == "time")
                continue;
            // A key such as "Pelvis.move" is an offset for the bone "Pelvis"; every other key
            // except "time" is a rotation in Euler degrees.
            bool move = key.size() > 5 && key.compare(key.size() - 5, 5, ".move") == 0;
            std::string boneName = move ? key.substr(0, key.size() - 5) : key;
            int bone = skeleton.Find(boneName);
            if (bone < 0)
                s.Fail("no bone " + boneName);
            Vector3 numbers = s.Vector(key, {});
            if (move)
                moves[std::size_t(bone)].push_back({time, numbers});
            else
                rotations[std::size_t(bone)].push_back(
                    {time, Quaternion::FromEulerDegrees(numbers)});
        }
    }
    if (!declared)
        throw RecipeError(recipe.path + ": the recipe has no \"animation\" statement");
    auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
    // stable_sort keeps poses that share a time in recipe order.
    for (auto& keys : rotations)
        std::stable_sort(keys.begin(), keys.end(), byTime);
    for (auto& keys : moves)
        std::stable_sort(keys.begin(), keys.end(), byTime);

    auto animation = std::make_unique<Animation>();
    animation->SetName(Korvane::Strings::FromUtf8(name));
    animation->SetFramesPerSecond(fps);
    for (const Skeleton::Bone& bone : skeleton.Bones())
    {
        // Bones are added in skeleton order, and the frame loop below writes GetBones()[b] by
        // skeleton index.
        std::int32_t index = animation->FindOrAddBone(bone.name);
        animation->GetBones()[std::size_t(index)].parent = bone.parent;
    }
    // A looping animation drops the closing frame, which would repeat the first: length 4 at 25
    // fps gives 100 frames looping and 101 otherwise.
    std::uint32_t frames = std::uint32_t(std::lround(length * fps)) + (loop ? 0 : 1);
    animation->SetLength(std::max<std::uint32_t>(frames, 1));
    for (std::size_t b = 0; b < skeleton.Bones().size(); ++b)
    {
        const Skeleton::Bone& bone = skeleton.Bones()[b];
        Quaternion rest = bone.local.RotationPart();
        Vector3 restPosition = bone.local.TranslationPart();
        for (std::uint32_t f = 0; f < animation->GetLength(); ++f)
        {
            // Frame time in seconds, e.g. frame 50 at 25 fps is t=2.
            float t = float(f) / fps;
            Quaternion rotation;
            if (!rotations[b].empty())
            {
                Quaternion from, to;
                float s = 0;
                Around(rotations[b], t, loop, length, from, to, s);
                rotation = Quaternion::Slerp(from, to, s);
            }
            Vector3 offset;
            if (!moves[b].empty())
            {
                Vector3 from, to;
                float s = 0;
                Around(moves[b], t, loop, length, from, to, s);
                offset = from + (to - from) * s;
            }
            // Then applies the pose rotation before the rest rotation, so the pose turns the bone
            // in its own frame; normalising removes drift.
            Quaternion q = Quaternion::Then(rotation, rest).Normalised();
            Vector3 p = restPosition + offset;
            animation->GetBones()[b].frames[f] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        }
    }
    return animation;
}

} // namespace NfContent
