#pragma once
// The shapes model recipes are built from, each in its own coordinates (y up) with
// smooth normals where the surface is round and flat ones across its edges, and native
// texture coordinates. Recipes then scale, rotate and move them into place.

#include "Mesh.h"

#include <array>
#include <vector>

namespace NfContent
{

class Primitives
{
public:
    using Profile = std::vector<std::array<float, 2>>; // (radius, height) or (x, y)

    // The box between two corners.
    static Mesh Box(const Vector3& minimum, const Vector3& maximum);
    // A square of the given size in the xz plane, facing +y.
    static Mesh Plane(float width, float depth);
    // Along y from 0 to height; a top radius of 0 makes a cone. Caps: bottom, top.
    static Mesh Cylinder(float bottomRadius, float topRadius, float height, int segments,
                         bool bottomCap, bool topCap);
    // Centred on the origin.
    static Mesh Sphere(float radius, int segments, int rings);
    // Along y from 0 to length (the round ends included).
    static Mesh Capsule(float radius, float length, int segments, int rings);
    // The profile turned about the y axis. Profile corners sharper than 50 degrees keep
    // separate normals on either side; the rest are smoothed.
    static Mesh Lathe(const Profile& profile, int segments, bool smooth);
    // The polygon in the xy plane, extruded along z from −depth/2 to depth/2 with caps.
    static Mesh Extrusion(const Profile& polygon, float depth, bool smoothSides);

    // The rigid transform that turns the y axis towards `to` and moves the origin to
    // `from`; shapes built along y with the segment's length then span it.
    static Affine AlongSegment(const Vector3& from, const Vector3& to);

private:
    struct ProfilePoint
    {
        float radius, height;
        float normalRadius, normalHeight;
        float v;
    };
    static Mesh Revolve(const std::vector<ProfilePoint>& points, int segments);
};

} // namespace NfContent
