#pragma once
// Model recipes: meshes made of parts, each part of shapes with one material per
// alternative. Written as "XYZUVN9" models with 16-bit indices; a recipe with bones
// becomes a skinned model with four weighted bones per vertex.
//
//   part Top material=TableDay,TableNight uv=box uvscale=2 normals=flat
//   box min=-0.6,0.72,-0.4 max=0.6,0.76,0.4
//   cylinder radius=0.03 height=0.72 segments=10 move=0.5,0,0.3
//
// Shapes: box (min=, max= or size=), plane (size=w,d), cylinder and cone (radius=,
// top=, height= or from=/to=, segments=, caps=both|top|bottom|none), sphere (radius=,
// segments=, rings=), capsule (radius=, length= or from=/to=), lathe (profile=r,y;...),
// extrude (points=x,y;..., depth=). Each may carry scale=, rotate= (degrees about x,
// then y, then z), move= (applied in that order), the word "invert" (seen from inside),
// and normals=, uv=, uvscale=, uvoffset=, uvaxis= to override its part's settings.
// Parts of skinned models name the bones their vertices may follow (bones=A,B).

#include <memory>

namespace Toolbox::Models
{
class GeoModel;
}

namespace NfContent
{

class Recipe;

class ModelRecipe
{
public:
    // A GeoModel, or a RiggedModel when the recipe has bones; the object is named after
    // `name`. Recipe faults throw RecipeError.
    static std::unique_ptr<Toolbox::Models::GeoModel> Build(const Recipe& recipe,
                                                            const std::string& name);
};

} // namespace NfContent
