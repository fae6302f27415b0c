/*
 * Builds a helper set from a recipe. Each "helper" statement becomes one named attachment point
 * with an optional parent, a position from at= and a rotation from rotate= Euler degrees converted
 * to a quaternion. Statements are checked in order, so a repeated name fails at its second
 * definition, and a set with no helpers is refused after the loop.
 */
#include "HelpersRecipe.h"

#include "Recipe.h"
#include "core/strings/String.h"
#include "toolbox/models/Helpers.h"

namespace NfContent
{

std::unique_ptr<Toolbox::Models::Helpers> HelpersRecipe::Build(const Recipe& recipe,
                                                               const std::string& name)
{
    recipe.RefuseVariants();
    auto helpers = std::make_unique<Toolbox::Models::Helpers>();
    helpers->SetName(Korvane::Strings::FromUtf8(name));
    for (const Statement& s : recipe.statements)
    {
        if (s.keyword != "helper")
            s.Fail("unknown statement \"" + s.keyword + "\"");
        if (s.words.size() != 1)
            s.Fail("a helper needs one name");
        Toolbox::Models::Helpers::Helper helper;
        helper.name = s.words[0];
        // The lookup only sees helpers added by earlier statements, so the second of two equal
        // names is the one reported.
        if (helpers->Find(helper.name))
            s.Fail("helper " + helper.name + " is defined twice");
        if (s.Has("parent"))
            helper.parent = s.Text("parent");
        // at= and rotate= both default to the zero vector when absent.
        Vector3 at = s.Vector("at", {});
        Quaternion q = Quaternion::FromEulerDegrees(s.Vector("rotate", {}));
        helper.position = {at.x, at.y, at.z};
        helper.rotation = {q.x, q.y, q.z, q.w};
        helpers->AddHelper(std::move(helper));
    }
    if (helpers->GetHelpers().empty())
        throw RecipeError(recipe.path + ": the set has no helpers");
    return helpers;
}

} // namespace NfContent
