#pragma once
// The content tool's small vector algebra, in the engine's conventions: row vectors (a
// point p maps to p × M), left-handed coordinates with y up, rotations as quaternions
// (x, y, z, w) whose matrix is the one the engine builds from them. Recipes give
// rotations as Euler angles in degrees, applied about x, then y, then z.

#include <array>
#include <cmath>

namespace NfContent
{

struct Vector3
{
    float x = 0, y = 0, z = 0;

    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator*(float f) const { return {x * f, y * f, z * f}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    bool operator==(const Vector3& o) const = default;

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    // The zero vector stays zero.
    Vector3 Normalised() const;
    static float Dot(const Vector3& a, const Vector3& b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    static Vector3 Cross(const Vector3& a, const Vector3& b);
};

struct Quaternion
{
    float x = 0, y = 0, z = 0, w = 1;

    static Quaternion FromEulerDegrees(const Vector3& degrees);
    // Shortest-path spherical interpolation; s = 0 gives a, s = 1 gives b.
    static Quaternion Slerp(Quaternion a, Quaternion b, float s);
    // The rotation "a, then b" (row vectors: p × A × B).
    static Quaternion Then(const Quaternion& a, const Quaternion& b);
    Quaternion Normalised() const;
    Quaternion Inverse() const { return {-x, -y, -z, w}; }
};

// An affine transform as four rows of three floats: three rotation (and scale) rows,
// then the translation row.
struct Affine
{
    std::array<std::array<float, 3>, 4> m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};

    static Affine Rotation(const Quaternion& rotation);
    static Affine Scaling(const Vector3& factors);
    static Affine Translation(const Vector3& offset);
    // "this, then next": p × this × next.
    Affine Then(const Affine& next) const;
    Vector3 Point(const Vector3& p) const;
    Vector3 Direction(const Vector3& d) const;
    // Transforms a normal: by the inverse transpose of the rotation rows, normalised.
    Vector3 Normal(const Vector3& n) const;
    float Determinant() const;
    // The inverse of a rigid transform (rotation rows orthonormal).
    Affine RigidInverse() const;
    Quaternion RotationPart() const;
    Vector3 TranslationPart() const { return {m[3][0], m[3][1], m[3][2]}; }
    // Row-major 3 × 4 floats, as bone matrices are stored.
    std::array<float, 12> Flat() const;
};

} // namespace NfContent
