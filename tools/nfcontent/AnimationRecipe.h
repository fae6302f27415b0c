#pragma once
// Animation recipes: poses of a skeleton at times, eased and sampled at a frame rate.
//
//   include file=AurelSkeleton.inc
//   animation fps=25 length=4 loop
//   pose time=0 Chest=0,0,0 Head=0,0,0
//   pose time=2 Chest=4,0,0 Head=-6,-25,0 Pelvis.move=0,0,0.02
//
// A pose rotates the named bones (degrees about x, then y, then z, in the bone's own
// frame, on top of its rest rotation) and may move them (".move", an offset from the
// rest position). Each bone is interpolated between its own keys with an eased slerp;
// a looping animation wraps from its last key to its first. Every bone of the skeleton
// is written, so the mixer always finds every bone of the model.

#include <memory>
#include <string>

namespace Toolbox::Models
{
class Animation;
}

namespace NfContent
{

class Recipe;

class AnimationRecipe
{
public:
    static std::unique_ptr<Toolbox::Models::Animation> Build(const Recipe& recipe,
                                                             const std::string& name);
};

} // namespace NfContent
