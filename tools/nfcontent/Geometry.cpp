/*
 * Vector, quaternion and affine math in the engine's row-vector convention: a point is a row
 * multiplied on the left of a 4×3 matrix whose last row is the translation. Quaternion::Then and
 * Affine::Then both compose "first a, then b". RotationPart reads a quaternion back from the 3×3
 * part, and Flat writes the twelve floats row by row. Zero-length vectors and quaternions
 * normalise to their default value instead of dividing by zero.
 */
#include "Geometry.h"

#include <algorithm>

namespace NfContent
{

Vector3 Vector3::Normalised() const
{
    float length = Length();
    return length > 0 ? *this * (1.0f / length) : Vector3{};
}

Vector3 Vector3::Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Quaternion Quaternion::FromEulerDegrees(const Vector3& degrees)
{
    constexpr float toRadians = 3.14159265358979f / 180.0f;
    // A rotation about one axis, using the half angle: 90° about x gives w = x ≈ 0.7071.
    auto axis = [](float radians, int which)
    {
        Quaternion q;
        float s = std::sin(radians * 0.5f);
        q.w = std::cos(radians * 0.5f);
        (which == 0 ? q.x : which == 1 ? q.y : q.z) = s;
        return q;
    };
    // Applied about x, then y, then z, each composed with Then.
    Quaternion rotation = Then(axis(degrees.x * toRadians, 0), axis(degrees.y * toRadians, 1));
    return Then(rotation, axis(degrees.z * toRadians, 2));
}

Quaternion Quaternion::Then(const Quaternion& a, const Quaternion& b)
{
    // The engine's matrix of a quaternion is the transpose of the column-vector one, so
    // p × M(a) × M(b) = p × M(q) for the Hamilton product q = b ⊗ a.
    const Quaternion& p = b;
    const Quaternion& q = a;
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
            p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

Quaternion Quaternion::Normalised() const
{
    float length = std::sqrt(x * x + y * y + z * z + w * w);
    if (length <= 0)
        return {};
    return {x / length, y / length, z / length, w / length};
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float s)
{
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q give the same rotation; flipping b makes the blend take the shorter arc.
    if (dot < 0)
    {
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    float weightA = 1 - s, weightB = s;
    // Nearly parallel quaternions fall back to linear weights, since dividing by the sine of a
    // tiny angle is unstable; the result is normalised either way.
    if (dot < 0.9995f)
    {
        // The clamp keeps a dot product rounded above 1 inside acos's domain.
        float angle = std::acos(std::min(dot, 1.0f));
        float sine = std::sin(angle);
        weightA = std::sin((1 - s) * angle) / sine;
        weightB = std::sin(s * angle) / sine;
    }
    Quaternion result{a.x * weightA + b.x * weightB, a.y * weightA + b.y * weightB,
                      a.z * weightA + b.z * weightB, a.w * weightA + b.w * weightB};
    return result.Normalised();
}

Affine Affine::Rotation(const Quaternion& q)
{
    Affine r;
    // The rows are the transpose of the column-vector rotation matrix, matching the convention of
    // Quaternion::Then.
    r.m[0] = {1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y + q.z * q.w),
              2 * (q.x * q.z - q.y * q.w)};
    r.m[1] = {2 * (q.x * q.y - q.z * q.w), 1 - 2 * (q.x * q.x + q.z * q.z),
              2 * (q.y * q.z + q.x * q.w)};
    r.m[2] = {2 * (q.x * q.z + q.y * q.w), 2 * (q.y * q.z - q.x * q.w),
              1 - 2 * (q.x * q.x + q.y * q.y)};
    return r;
}

Affine Affine::Scaling(const Vector3& f)
{
    Affine r;
    r.m[0][0] = f.x;
    r.m[1][1] = f.y;
    r.m[2][2] = f.z;
    return r;
}

Affine Affine::Translation(const Vector3& offset)
{
    Affine r;
    r.m[3] = {offset.x, offset.y, offset.z};
    return r;
}

Affine Affine::Then(const Affine& next) const
{
    Affine r;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            r.m[row][column] = m[row][0] * next.m[0][column] + m[row][1] * next.m[1][column] +
                               m[row][2] * next.m[2][column] + (row == 3 ? next.m[3][column] : 0);
    return r;
}

Vector3 Affine::Direction(const Vector3& d) const
{
    // Row vector times the 3×3 part; the translation row is ignored.
    return {d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],
            d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
            d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]};
}

Vector3 Affine::Point(const Vector3& p) const
{
    return Direction(p) + TranslationPart();
}

float Affine::Determinant() const
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Vector3 Affine::Normal(const Vector3& n) const
{
    // Rows of the inverse transpose are the cofactor rows (up to the determinant's
    // scale and sign, which the normalisation and the sign fix below remove).
    Vector3 r0{m[0][0], m[0][1], m[0][2]}, r1{m[1][0], m[1][1], m[1][2]},
        r2{m[2][0], m[2][1], m[2][2]};
    // Example: for Scaling(2,1,1), c0 = r1×r2 = (1,0,0), so the normal (1,0,0) stays (1,0,0) after
    // normalising.
    Vector3 c0 = Vector3::Cross(r1, r2), c1 = Vector3::Cross(r2, r0), c2 = Vector3::Cross(r0, r1);
    Vector3 result = c0 * n.x + c1 * n.y + c2 * n.z;
    // A mirroring transform has a negative determinant, which flips the cofactor rows; negating
    // restores the normal's side.
    if (Determinant() < 0)
        result = -result;
    return result.Normalised();
}

Affine Affine::RigidInverse() const
{
    // Valid only when the 3×3 part is a pure rotation, whose transpose is its inverse; the new
    // translation is -t times that transpose.
    Affine r;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r.m[row][column] = m[column][row];
    Vector3 t = r.Direction(TranslationPart());
    r.m[3] = {-t.x, -t.y, -t.z};
    return r;
}

Quaternion Affine::RotationPart() const
{
    // The engine's matrix is the transpose of the column-vector rotation matrix R, so
    // R[i][j] = m[j][i].
    auto R = [this](int i, int j) { return m[j][i]; };
    Quaternion q;
    float trace = R(0, 0) + R(1, 1) + R(2, 2);
    // The branch with the largest of the trace and the diagonal entries keeps s well away from
    // zero. Example: 180° about x gives diag(1,-1,-1) and a trace of -1, so the second branch runs
    // with s=4, giving x=1 and w=0.
    if (trace > 0)
    {
        float s = std::sqrt(trace + 1) * 2;
        q = {(R(2, 1) - R(1, 2)) / s, (R(0, 2) - R(2, 0)) / s, (R(1, 0) - R(0, 1)) / s, 0.25f * s};
    }
    else if (R(0, 0) > R(1, 1) && R(0, 0) > R(2, 2))
    {
        float s = std::sqrt(1 + R(0, 0) - R(1, 1) - R(2, 2)) * 2;
        q = {0.25f * s, (R(0, 1) + R(1, 0)) / s, (R(0, 2) + R(2, 0)) / s, (R(2, 1) - R(1, 2)) / s};
    }
    else if (R(1, 1) > R(2, 2))
    {
        float s = std::sqrt(1 + R(1, 1) - R(0, 0) - R(2, 2)) * 2;
        q = {(R(0, 1) + R(1, 0)) / s, 0.25f * s, (R(1, 2) + R(2, 1)) / s, (R(0, 2) - R(2, 0)) / s};
    }
    else
    {
        float s = std::sqrt(1 + R(2, 2) - R(0, 0) - R(1, 1)) * 2;
        q = {(R(0, 2) + R(2, 0)) / s, (R(1, 2) + R(2, 1)) / s, 0.25f * s, (R(1, 0) - R(0, 1)) / s};
    }
    return q.Normalised();
}

std::array<float, 12> Affine::Flat() const
{
    // Row-major, with the translation in the last three floats.
    std::array<float, 12> flat{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            flat[std::size_t(row * 3 + column)] = m[row][column];
    return flat;
}

} // namespace NfContent
