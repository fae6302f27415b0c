#pragma once
// A posed skeleton as its users read it: per bone a name, a parent and the pose matrix
// with the parents already applied. Matrices are 4 rows of 3 floats (three rotation rows,
// then the translation row); a point p maps to p × R + t. The model instances skin with
// it and other entities attach to its bones.

#include <array>
#include <cstdint>
#include <string>

namespace Toolbox::Entities::Interfaces
{

class IAnimationFrame
{
public:
    using Matrix = std::array<float, 12>;

    // The bone's pose matrix; `bone` must be below GetBoneCount().
    virtual const Matrix& GetBoneMatrix(std::int32_t bone) const = 0;
    // The parent's index, -1 for none.
    virtual std::int32_t GetBoneParent(std::int32_t bone) const = 0;
    virtual const std::string& GetBoneName(std::int32_t bone) const = 0;
    virtual std::int32_t GetBoneCount() const = 0;

protected:
    // Users only read a pose; its owner deletes it.
    virtual ~IAnimationFrame() = default;
};

} // namespace Toolbox::Entities::Interfaces
