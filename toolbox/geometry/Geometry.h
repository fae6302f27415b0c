#pragma once
// The small vector algebra of entities and the world, in the engine's conventions: row
// vectors (a point p maps to p × M, the translation in the fourth row), left-handed
// coordinates, rotations as quaternions (x, y, z, w). Helper and bone matrices are four
// rows of three floats: three rotation rows, then the translation row.
//
// Every operation here gives finite results for finite input: normalising a zero
// vector gives the zero vector, and inverting a singular matrix gives the identity.

#include "platform/gpu/Types.h"

namespace Toolbox::Entities::Base
{

using Matrix4 = Korvane::GPU::Matrix;

struct Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3 operator+(const Vector3& other) const
    {
        return {x + other.x, y + other.y, z + other.z};
    }
    Vector3 operator-(const Vector3& other) const
    {
        return {x - other.x, y - other.y, z - other.z};
    }
    Vector3 operator*(float factor) const { return {x * factor, y * factor, z * factor}; }
    bool operator==(const Vector3& other) const = default;

    float Length() const;
    // The zero vector stays zero.
    Vector3 Normalised() const;
    static float Dot(const Vector3& a, const Vector3& b);
    static Vector3 Cross(const Vector3& a, const Vector3& b);
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Length(); }
};

struct Quaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    bool operator==(const Quaternion& other) const = default;

    // The rotation matrix (row-vector convention) with the given translation row.
    Matrix4 ToMatrix(const Vector3& translation = {}) const;
    // The rotation of the upper 3×3 part of a matrix; the result has unit length (the
    // identity for a matrix without a usable rotation).
    static Quaternion FromMatrix(const Matrix4& matrix);
};

// Four rows of three floats: the rotation rows, then the translation row.
struct Matrix4x3
{
    float m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};

    static Matrix4x3 Identity() { return {}; }
    // The 4×4 matrix with the last column (0, 0, 0, 1).
    Matrix4 Widened() const;
    bool operator==(const Matrix4x3& other) const;
};

// Geometry helpers on 4×4 matrices.
namespace Matrices
{
Matrix4 Translation(const Vector3& offset);
Matrix4 Scaling(float factor);
// The point p × M (w taken as 1).
Vector3 TransformPoint(const Vector3& point, const Matrix4& matrix);
// The direction d × M (the translation row ignored).
Vector3 TransformDirection(const Vector3& direction, const Matrix4& matrix);
Vector3 GetTranslation(const Matrix4& matrix);
// The general inverse; the identity for a singular matrix.
Matrix4 Inverse(const Matrix4& matrix);
// The determinant, by cofactor expansion along the first row (NaN when an element is).
float Determinant(const Matrix4& matrix);
// The rotation whose rows are the left-handed basis with z along `facing` and y near
// `up`: local +Z maps to the facing direction. A zero facing direction counts as +X,
// and an up vector parallel to the facing direction is replaced by another axis, so
// the result is always a proper rotation.
Quaternion FacingRotation(const Vector3& facing, const Vector3& up);
// Left-handed look-at view matrix from `eye` towards `target`.
Matrix4 LookAt(const Vector3& eye, const Vector3& target, const Vector3& up);
// Left-handed perspective with horizontal field of view `fieldOfView` and vertical field
// of view fieldOfView ÷ aspect.
Matrix4 Perspective(float fieldOfView, float aspect, float nearPlane, float farPlane);
// Left-handed orthographic projection of the box [left, right] × [bottom, top] × [near, far].
Matrix4 Orthographic(float left, float right, float bottom, float top, float nearPlane,
                     float farPlane);
} // namespace Matrices

} // namespace Toolbox::Entities::Base
