#pragma once
// CPU skinning of a rigged model into a vertex buffer's bytes. Matrices are 3 × 4,
// row-major: three rotation rows R, then the translation row t; a point p maps to
// p × R + t. Each vertex has four skin entries (32-bit bone index, 32-bit float weight):
// the first always applies, further ones until one with weight exactly 0.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Toolbox::Models
{
class RiggedModel;
}

namespace Toolbox::Entities::Base
{

class Skinning
{
public:
    using Matrix = std::array<float, 12>;
    static constexpr std::int32_t EntriesPerVertex = 4;

    struct PoseBone
    {
        std::string name;
        Matrix matrix;
    };

    // Fails unless the model can be skinned: four entries per vertex and one of the two
    // known vertex layouts.
    static void Check(const Models::RiggedModel& model);

    // Per model bone: inverse(bind matrix) × the pose matrix of the same name (the last
    // matching pose bone wins), or the identity when the pose lacks the bone.
    static std::vector<Matrix> SkinMatrices(const Models::RiggedModel& model,
                                            const std::vector<PoseBone>& pose);

    // Writes vertex count × stride bytes to `target`: positions with R and t, the
    // normal (and the two further vectors of "XYZUVN9") with R only, everything else
    // copied. The model must have passed Check.
    static void Skin(const Models::RiggedModel& model, const std::vector<Matrix>& skinMatrices,
                     std::uint8_t* target);

    static Matrix Inverse(const Matrix& matrix);
    static Matrix Multiply(const Matrix& first, const Matrix& second);
};

} // namespace Toolbox::Entities::Base
