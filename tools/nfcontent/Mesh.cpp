/*
 * Implements the triangle-soup operations so that each keeps the outward winding rule. AddTriangle
 * orients a new triangle by its corner normals. Transform and Invert swap two corners whenever
 * handedness flips. FlatNormals and Project rewrite per-corner normals and texture coordinates one
 * triangle at a time, reading positions as they currently stand.
 */
#include "Mesh.h"

#include <cmath>

namespace NfContent
{

namespace
{

Vector3 FaceNormal(const Mesh::Triangle& t)
{
    // Unnormalised: its length is twice the triangle's area, and its direction follows the corner
    // order.
    return Vector3::Cross(t[1].position - t[0].position, t[2].position - t[0].position);
}

} // namespace

void Mesh::AddTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c)
{
    Triangle triangle{a, b, c};
    Vector3 face = FaceNormal(triangle);
    // Degenerate triangles, such as three collinear corners, have a near-zero cross product and
    // are never stored.
    if (face.Length() < 1e-10f)
        return;
    // Example: corners (0,0,0), (1,0,0), (0,1,0) give a face of (0,0,1). With all corner normals
    // (0,0,−1) the dot is −3, so b and c are swapped and the face then points along the normals.
    if (Vector3::Dot(face, a.normal + b.normal + c.normal) < 0)
        std::swap(triangle[1], triangle[2]);
    triangles.push_back(triangle);
}

void Mesh::Append(const Mesh& other)
{
    triangles.insert(triangles.end(), other.triangles.begin(), other.triangles.end());
}

void Mesh::Transform(const Affine& transform)
{
    // A negative determinant, for example a scale of −1 on x, reverses the handedness of every
    // triangle, so swapping two corners restores the outward winding.
    bool mirrors = transform.Determinant() < 0;
    for (Triangle& triangle : triangles)
    {
        for (MeshVertex& corner : triangle)
        {
            corner.position = transform.Point(corner.position);
            corner.normal = transform.Normal(corner.normal);
        }
        if (mirrors)
            std::swap(triangle[1], triangle[2]);
    }
}

void Mesh::Invert()
{
    for (Triangle& triangle : triangles)
    {
        for (MeshVertex& corner : triangle)
            corner.normal = -corner.normal;
        // Negating the normals alone would leave the front face outward; the swap makes the
        // winding agree with the new inward normals.
        std::swap(triangle[1], triangle[2]);
    }
}

void Mesh::FlatNormals()
{
    for (Triangle& triangle : triangles)
    {
        Vector3 normal = FaceNormal(triangle).Normalised();
        for (MeshVertex& corner : triangle)
            corner.normal = normal;
    }
}

void Mesh::Project(const UvProjection& projection)
{
    constexpr float pi = 3.14159265358979f;
    for (Triangle& triangle : triangles)
    {
        if (projection.kind == UvProjection::Kind::Native)
        {
            // Native coordinates are scaled and offset like the projected ones.
        }
        else if (projection.kind == UvProjection::Kind::Cylinder)
        {
            for (MeshVertex& corner : triangle)
            {
                Vector3 p = corner.position - projection.centre;
                // atan2 returns −π..π around the y axis, which maps to u in 0..1. v is the negated
                // height, so it runs down the wall.
                corner.u = std::atan2(p.x, p.z) / (2 * pi) + 0.5f;
                corner.v = -p.y;
            }
            // A triangle across the seam gets its corners on one side of it.
            for (int pass = 0; pass < 2; ++pass)
                for (MeshVertex& corner : triangle)
                    for (const MeshVertex& other : triangle)
                        if (corner.u - other.u > 0.5f)
                            corner.u -= 1.0f;
        }
        else
        {
            int axis = projection.axis;
            if (projection.kind == UvProjection::Kind::Box)
            {
                Vector3 n = FaceNormal(triangle);
                float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
                axis = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
            }
            for (MeshVertex& corner : triangle)
            {
                const Vector3& p = corner.position;
                // Walls read upright: v runs down the y axis.
                if (axis == 0)
                    corner.u = p.z, corner.v = -p.y;
                else if (axis == 1)
                    corner.u = p.x, corner.v = p.z;
                else
                    corner.u = p.x, corner.v = -p.y;
            }
        }
        // Scale and offset apply to every kind. For Native this is the only change, so the
        // primitive's own coordinates are kept apart from it.
        for (MeshVertex& corner : triangle)
        {
            corner.u = corner.u * projection.scale[0] + projection.offset[0];
            corner.v = corner.v * projection.scale[1] + projection.offset[1];
        }
    }
}

} // namespace NfContent
