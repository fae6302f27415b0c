/*
 * Vector, quaternion and matrix math in row-vector form: a point maps as p × M, with the
 * translation in row 3. Quaternions convert to and from rotation matrices. Matrices builds
 * translation, scaling, look-at, perspective and orthographic matrices and inverts general 4×4s.
 * FacingRotation and LookAt share one basis construction, so an entity's orientation and a
 * camera's view agree. Degenerate input such as zero vectors, singular matrices or non-finite
 * lengths yields default values, the identity or fallback axes instead of dividing by zero.
 */
#include "toolbox/geometry/Geometry.h"

#include <cmath>

namespace Toolbox::Entities::Base
{

float Vector3::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

Vector3 Vector3::Normalised() const
{
    float length = Length();
    // The !(length > 0) test also catches NaN. A zero, NaN or infinite length returns the default
    // vector.
    if (!(length > 0.0f) || !std::isfinite(length))
        return {};
    return {x / length, y / length, z / length};
}

float Vector3::Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Vector3::Cross(const Vector3& a, const Vector3& b)
{
    // Cross({1,0,0}, {0,1,0}) gives {0,0,1}.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Matrix4 Quaternion::ToMatrix(const Vector3& translation) const
{
    Matrix4 result = Matrix4::Identity();
    // These are the rotation rows of a unit quaternion in row-vector form. x = y = z = 0 with w =
    // 1 gives the identity; a non-unit quaternion also scales.
    result.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    result.m[0][1] = 2.0f * (x * y + z * w);
    result.m[0][2] = 2.0f * (x * z - y * w);
    result.m[1][0] = 2.0f * (x * y - z * w);
    result.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    result.m[1][2] = 2.0f * (y * z + x * w);
    result.m[2][0] = 2.0f * (x * z + y * w);
    result.m[2][1] = 2.0f * (y * z - x * w);
    result.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    // The translation fills row 3, matching TransformPoint.
    result.m[3][0] = translation.x;
    result.m[3][1] = translation.y;
    result.m[3][2] = translation.z;
    return result;
}

Quaternion Quaternion::FromMatrix(const Matrix4& matrix)
{
    const auto& m = matrix.m;
    Quaternion result;
    // The branch is chosen to keep the divisor large. For the identity, trace = 3, so scale = 4, w
    // = 1 and x = y = z = 0.
    float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f)
    {
        float scale = std::sqrt(trace + 1.0f) * 2.0f;
        result.w = 0.25f * scale;
        result.x = (m[1][2] - m[2][1]) / scale;
        result.y = (m[2][0] - m[0][2]) / scale;
        result.z = (m[0][1] - m[1][0]) / scale;
    }
    else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
    {
        // Here m00 is the largest diagonal entry, so x dominates. A 180° turn about x (diagonal 1,
        // −1, −1) gives scale = 2·2 = 4, x = 1 and w = 0.
        float scale = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        result.w = (m[1][2] - m[2][1]) / scale;
        result.x = 0.25f * scale;
        result.y = (m[0][1] + m[1][0]) / scale;
        result.z = (m[2][0] + m[0][2]) / scale;
    }
    else if (m[1][1] > m[2][2])
    {
        // Here m11 is the largest diagonal entry, so y is built from it.
        float scale = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        result.w = (m[2][0] - m[0][2]) / scale;
        result.x = (m[0][1] + m[1][0]) / scale;
        result.y = 0.25f * scale;
        result.z = (m[1][2] + m[2][1]) / scale;
    }
    else
    {
        // Otherwise m22 is the largest diagonal entry, so z is built from it.
        float scale = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        result.w = (m[0][1] - m[1][0]) / scale;
        result.x = (m[2][0] + m[0][2]) / scale;
        result.y = (m[1][2] + m[2][1]) / scale;
        result.z = 0.25f * scale;
    }
    // The result is renormalised to absorb rounding. A zero or non-finite length returns the
    // default quaternion.
    float length = std::sqrt(result.x * result.x + result.y * result.y + result.z * result.z +
                             result.w * result.w);
    if (!(length > 0.0f) || !std::isfinite(length))
        return {};
    return {result.x / length, result.y / length, result.z / length, result.w / length};
}

Matrix4 Matrix4x3::Widened() const
{
    Matrix4 result = Matrix4::Identity();
    // Column 3 keeps the identity's 0, 0, 0, 1, so a 4×3 affine matrix widens without change.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            result.m[row][column] = m[row][column];
    return result;
}

bool Matrix4x3::operator==(const Matrix4x3& other) const
{
    // The comparison is exact, entry by entry, with no tolerance.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            if (m[row][column] != other.m[row][column])
                return false;
    return true;
}

namespace Matrices
{

Matrix4 Translation(const Vector3& offset)
{
    Matrix4 result = Matrix4::Identity();
    result.m[3][0] = offset.x;
    result.m[3][1] = offset.y;
    result.m[3][2] = offset.z;
    return result;
}

Matrix4 Scaling(float factor)
{
    Matrix4 result = Matrix4::Identity();
    result.m[0][0] = factor;
    result.m[1][1] = factor;
    result.m[2][2] = factor;
    return result;
}

Vector3 TransformPoint(const Vector3& point, const Matrix4& matrix)
{
    const auto& m = matrix.m;
    // The point is taken with w = 1, so row 3 adds the translation. Column 3 is ignored.
    return {point.x * m[0][0] + point.y * m[1][0] + point.z * m[2][0] + m[3][0],
            point.x * m[0][1] + point.y * m[1][1] + point.z * m[2][1] + m[3][1],
            point.x * m[0][2] + point.y * m[1][2] + point.z * m[2][2] + m[3][2]};
}

Vector3 TransformDirection(const Vector3& direction, const Matrix4& matrix)
{
    const auto& m = matrix.m;
    // The direction is taken with w = 0, so the translation in row 3 has no effect.
    return {direction.x * m[0][0] + direction.y * m[1][0] + direction.z * m[2][0],
            direction.x * m[0][1] + direction.y * m[1][1] + direction.z * m[2][1],
            direction.x * m[0][2] + direction.y * m[1][2] + direction.z * m[2][2]};
}

Vector3 GetTranslation(const Matrix4& matrix)
{
    return {matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]};
}

float Determinant(const Matrix4& matrix)
{
    const auto& m = matrix.m;
    float result = 0.0f;
    // This is a Laplace expansion along row 0 with alternating signs. Each 3×3 minor drops row 0
    // and the current column, so the identity gives 1.
    for (int column = 0; column < 4; ++column)
    {
        float minor[3][3];
        for (int row = 1; row < 4; ++row)
            for (int inner = 0, at = 0; inner < 4; ++inner)
                if (inner != column)
                    minor[row - 1][at++] = m[row][inner];
        float cofactor = minor[0][0] * (minor[1][1] * minor[2][2] - minor[1][2] * minor[2][1]) -
                         minor[0][1] * (minor[1][0] * minor[2][2] - minor[1][2] * minor[2][0]) +
                         minor[0][2] * (minor[1][0] * minor[2][1] - minor[1][1] * minor[2][0]);
        result += (column % 2 == 0 ? 1.0f : -1.0f) * m[0][column] * cofactor;
    }
    return result;
}

Matrix4 Inverse(const Matrix4& matrix)
{
    // Cofactor expansion over 2×2 sub-determinants of the upper and lower row pairs.
    const auto& m = matrix.m;
    // s0 to s5 are the 2×2 determinants of rows 0–1 and c0 to c5 those of rows 2–3. The
    // determinant is the signed sum of the complementary pairs.
    float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    float determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // A singular or non-finite matrix yields the identity instead of dividing by zero.
    if (determinant == 0.0f || !std::isfinite(determinant))
        return Matrix4::Identity();
    float inverse = 1.0f / determinant;
    Matrix4 result;
    auto& r = result.m;
    // Each entry is a transposed cofactor divided by the determinant. For Scaling(2), det = 8 and
    // r00 = 2·2/8 = 0.5.
    r[0][0] = (m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3) * inverse;
    r[0][1] = (-m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3) * inverse;
    r[0][2] = (m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3) * inverse;
    r[0][3] = (-m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3) * inverse;
    r[1][0] = (-m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1) * inverse;
    r[1][1] = (m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1) * inverse;
    r[1][2] = (-m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1) * inverse;
    r[1][3] = (m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1) * inverse;
    r[2][0] = (m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0) * inverse;
    r[2][1] = (-m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0) * inverse;
    r[2][2] = (m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0) * inverse;
    r[2][3] = (-m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0) * inverse;
    r[3][0] = (-m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0) * inverse;
    r[3][1] = (m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0) * inverse;
    r[3][2] = (-m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0) * inverse;
    r[3][3] = (m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0) * inverse;
    return result;
}

namespace
{

// The orthonormal left-handed basis z = facing, x = up × z, y = z × x, with the
// degenerate cases replaced so that every row has unit length.
void Basis(Vector3 facing, Vector3 up, Vector3& xAxis, Vector3& yAxis, Vector3& zAxis)
{
    // A zero or non-finite facing falls back to +x.
    zAxis = facing.Normalised();
    if (zAxis == Vector3{})
        zAxis = {1.0f, 0.0f, 0.0f};
    xAxis = Vector3::Cross(up, zAxis).Normalised();
    if (xAxis == Vector3{})
    {
        // The up vector is zero or parallel to the facing direction: take the world axis
        // least aligned with the facing direction instead.
        Vector3 fallback =
            std::fabs(zAxis.y) < 0.9f ? Vector3{0.0f, 1.0f, 0.0f} : Vector3{0.0f, 0.0f, 1.0f};
        xAxis = Vector3::Cross(fallback, zAxis).Normalised();
    }
    // z and x are orthogonal unit vectors, so their cross product is unit length without
    // normalising.
    yAxis = Vector3::Cross(zAxis, xAxis);
}

} // namespace

Quaternion FacingRotation(const Vector3& facing, const Vector3& up)
{
    Vector3 xAxis, yAxis, zAxis;
    Basis(facing, up, xAxis, yAxis, zAxis);
    // The look-at view matrix with the eye at the origin has the basis as its columns;
    // its inverse (the entity's rotation) has them as rows.
    Matrix4 rotation = Matrix4::Identity();
    const Vector3 rows[3] = {xAxis, yAxis, zAxis};
    for (int row = 0; row < 3; ++row)
    {
        rotation.m[row][0] = rows[row].x;
        rotation.m[row][1] = rows[row].y;
        rotation.m[row][2] = rows[row].z;
    }
    // FromMatrix turns the orthonormal rows into a unit quaternion.
    return Quaternion::FromMatrix(rotation);
}

Matrix4 LookAt(const Vector3& eye, const Vector3& target, const Vector3& up)
{
    Vector3 xAxis, yAxis, zAxis;
    // The facing is the direction from eye to target.
    Basis(target - eye, up, xAxis, yAxis, zAxis);
    Matrix4 result = Matrix4::Identity();
    const Vector3 columns[3] = {xAxis, yAxis, zAxis};
    for (int column = 0; column < 3; ++column)
    {
        result.m[0][column] = columns[column].x;
        result.m[1][column] = columns[column].y;
        result.m[2][column] = columns[column].z;
        // Row 3 holds −dot(axis, eye), so TransformPoint(eye, LookAt(eye, …)) gives the origin.
        result.m[3][column] = -Vector3::Dot(columns[column], eye);
    }
    return result;
}

Matrix4 Perspective(float fieldOfView, float aspect, float nearPlane, float farPlane)
{
    Matrix4 result;
    // The field of view is horizontal, and the vertical scale uses fov/(2·aspect). fov = π/2 with
    // aspect 2 gives m00 = 1 and m11 = 1/tan(π/8) ≈ 2.414. aspect must be non-zero here.
    result.m[0][0] = 1.0f / std::tan(fieldOfView / 2.0f);
    result.m[1][1] = 1.0f / std::tan(fieldOfView / (2.0f * aspect));
    // With w = z from m23 = 1, depth maps near to 0 and far to 1. At z = near, (n·f − n·f)/(f −
    // n)/n = 0.
    result.m[2][2] = farPlane / (farPlane - nearPlane);
    result.m[2][3] = 1.0f;
    result.m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
    return result;
}

Matrix4 Orthographic(float left, float right, float bottom, float top, float nearPlane,
                     float farPlane)
{
    Matrix4 result = Matrix4::Identity();
    // x goes from [left, right] and y from [bottom, top] to [−1, 1], and z from [near, far] to [0,
    // 1]. With left 0 and right 800, x = 0 gives −1 and x = 800 gives 2 − 1 = 1.
    result.m[0][0] = 2.0f / (right - left);
    result.m[1][1] = 2.0f / (top - bottom);
    result.m[2][2] = 1.0f / (farPlane - nearPlane);
    result.m[3][0] = (left + right) / (left - right);
    result.m[3][1] = (top + bottom) / (bottom - top);
    result.m[3][2] = nearPlane / (nearPlane - farPlane);
    return result;
}

} // namespace Matrices

} // namespace Toolbox::Entities::Base
