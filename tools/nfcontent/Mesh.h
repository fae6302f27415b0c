#pragma once
// A triangle soup with per-corner positions, normals and texture coordinates, built
// from primitives and transformed, projected and shaded before it is indexed into an
// engine model. Every triangle keeps the engine's front-face winding: for corners a, b,
// c the cross product (b − a) × (c − a) points out of the surface, so the corners run
// clockwise when the front is seen on screen, which is what the default culling keeps.

#include "Geometry.h"

#include <array>
#include <vector>

namespace NfContent
{

struct MeshVertex
{
    Vector3 position;
    Vector3 normal;
    float u = 0, v = 0;
};

struct UvProjection
{
    enum class Kind
    {
        Native, // the primitive's own coordinates
        Box,    // per triangle, the plane across its main normal axis
        Cylinder,
        Planar,
    };
    Kind kind = Kind::Box;
    int axis = 2; // Planar: the axis dropped (0 x, 1 y, 2 z)
    std::array<float, 2> scale{1, 1};
    std::array<float, 2> offset{0, 0};
    Vector3 centre; // Cylinder: the axis runs along y through this point
};

class Mesh
{
public:
    using Triangle = std::array<MeshVertex, 3>;

    // Adds a triangle with the given corner normals, turning it so that its winding
    // agrees with them; triangles without area are dropped.
    void AddTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c);
    void Append(const Mesh& other);
    // Positions by the transform, normals by its inverse transpose; a mirroring
    // transform keeps the winding outward.
    void Transform(const Affine& transform);
    // Turns the surface inside out (rooms are seen from within).
    void Invert();
    void FlatNormals();
    void Project(const UvProjection& projection);

    const std::vector<Triangle>& Triangles() const { return triangles; }
    std::vector<Triangle>& Triangles() { return triangles; }

private:
    std::vector<Triangle> triangles;
};

} // namespace NfContent
