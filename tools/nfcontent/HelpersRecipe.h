#pragma once
// Helper set recipes: one attachment point per line, in model space or relative to its
// parent helper.
//
//   helper CandleWick at=0.25,0.93,0.1
//   helper Flame parent=CandleWick at=0,0.01,0 rotate=0,0,0

#include <memory>
#include <string>

namespace Toolbox::Models
{
class Helpers;
}

namespace NfContent
{

class Recipe;

class HelpersRecipe
{
public:
    static std::unique_ptr<Toolbox::Models::Helpers> Build(const Recipe& recipe,
                                                           const std::string& name);
};

} // namespace NfContent
