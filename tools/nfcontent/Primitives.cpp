/*
 * Builds the shape primitives as meshes. Box and Plane emit quads directly. Lathe turns a 2D
 * profile into one revolved strip per segment, and Cylinder is a lathe. Capsule revolves two
 * quarter arcs, and Sphere is a capsule with no straight part, moved down to centre it. Extrusion
 * ear-clips a polygon for its two caps and adds side quads. Every triangle goes through
 * AddTriangle, which orients it by the corner normals given.
 */
#include "Primitives.h"

#include <cmath>

namespace NfContent
{

namespace
{

constexpr float Pi = 3.14159265358979f;

MeshVertex Corner(const Vector3& position, const Vector3& normal, float u, float v)
{
    return {position, normal, u, v};
}

void Quad(Mesh& mesh, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
          const MeshVertex& d)
{
    mesh.AddTriangle(a, b, c);
    mesh.AddTriangle(a, c, d);
}

// Shoelace formula, positive for counter-clockwise order: (0,0),(1,0),(1,1),(0,1) sums to 2,
// giving an area of 1.
float SignedArea(const Primitives::Profile& polygon)
{
    float area = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i)
    {
        const auto& p = polygon[i];
        const auto& q = polygon[(i + 1) % polygon.size()];
        area += p[0] * q[1] - q[0] * p[1];
    }
    return area * 0.5f;
}

// Ear clipping of a simple polygon given counter-clockwise (positive area).
std::vector<std::array<int, 3>> Triangulate(const Primitives::Profile& polygon)
{
    // Indices into the polygon of the corners not yet clipped.
    std::vector<int> remaining;
    for (int i = 0; i < int(polygon.size()); ++i)
        remaining.push_back(i);
    auto cross = [&](int a, int b, int c)
    {
        const auto &p = polygon[std::size_t(a)], &q = polygon[std::size_t(b)],
                   &r = polygon[std::size_t(c)];
        // The 2D cross product, positive when a→b→c turns left (counter-clockwise).
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
    };
    std::vector<std::array<int, 3>> result;
    int guard = 0;
    while (remaining.size() > 3 && guard++ < 10000)
    {
        std::size_t n = remaining.size();
        bool clipped = false;
        for (std::size_t i = 0; i < n && !clipped; ++i)
        {
            int a = remaining[(i + n - 1) % n], b = remaining[i], c = remaining[(i + 1) % n];
            // A reflex or collinear corner b cannot be an ear.
            if (cross(a, b, c) <= 0)
                continue;
            // Only points strictly inside the candidate triangle block it; points on its edges do
            // not.
            bool inside = false;
            for (int other : remaining)
                if (other != a && other != b && other != c && cross(a, b, other) > 0 &&
                    cross(b, c, other) > 0 && cross(c, a, other) > 0)
                    inside = true;
            if (inside)
                continue;
            result.push_back({a, b, c});
            // Removing b, at position i, clips the ear.
            remaining.erase(remaining.begin() + std::ptrdiff_t(i));
            clipped = true;
        }
        // If no corner is an ear, clipping stops; guard also caps the number of passes.
        if (!clipped)
            break;
    }
    // The corners left over are fanned from the first one; with exactly three left, this adds the
    // final triangle.
    if (remaining.size() >= 3)
        for (std::size_t i = 1; i + 1 < remaining.size(); ++i)
            result.push_back({remaining[0], remaining[i], remaining[i + 1]});
    return result;
}

} // namespace

Mesh Primitives::Box(const Vector3& lo, const Vector3& hi)
{
    Mesh mesh;
    Vector3 size = hi - lo;
    // Each face: its normal and two edge directions spanning it.
    struct Face
    {
        Vector3 normal, origin, edgeU, edgeV;
        float lengthU, lengthV;
    };
    // Each face starts at its lowest corner and spans its two edges. Texture coordinates are in
    // world units, with v running from lengthV down to 0 so the texture reads upright.
    const Face faces[] = {
        {{1, 0, 0}, {hi.x, lo.y, lo.z}, {0, 0, 1}, {0, 1, 0}, size.z, size.y},
        {{-1, 0, 0}, {lo.x, lo.y, lo.z}, {0, 0, 1}, {0, 1, 0}, size.z, size.y},
        {{0, 1, 0}, {lo.x, hi.y, lo.z}, {1, 0, 0}, {0, 0, 1}, size.x, size.z},
        {{0, -1, 0}, {lo.x, lo.y, lo.z}, {1, 0, 0}, {0, 0, 1}, size.x, size.z},
        {{0, 0, 1}, {lo.x, lo.y, hi.z}, {1, 0, 0}, {0, 1, 0}, size.x, size.y},
        {{0, 0, -1}, {lo.x, lo.y, lo.z}, {1, 0, 0}, {0, 1, 0}, size.x, size.y},
    };
    for (const Face& f : faces)
    {
        Vector3 u = f.edgeU * f.lengthU, v = f.edgeV * f.lengthV;
        // Corners run origin, +u, +u+v, +v; AddTriangle reverses any face whose winding disagrees
        // with its normal.
        Quad(mesh, Corner(f.origin, f.normal, 0, f.lengthV),
             Corner(f.origin + u, f.normal, f.lengthU, f.lengthV),
             Corner(f.origin + u + v, f.normal, f.lengthU, 0),
             Corner(f.origin + v, f.normal, 0, 0));
    }
    return mesh;
}

Mesh Primitives::Plane(float width, float depth)
{
    Mesh mesh;
    Vector3 up{0, 1, 0};
    float x = width / 2, z = depth / 2;
    // The plane is centred on the origin in xz and faces +y, with texture coordinates in world
    // units.
    Quad(mesh, Corner({-x, 0, -z}, up, 0, depth), Corner({x, 0, -z}, up, width, depth),
         Corner({x, 0, z}, up, width, 0), Corner({-x, 0, z}, up, 0, 0));
    return mesh;
}

// Each pair of consecutive profile points sweeps a band of quads around the y axis. Angle 0 lies
// along +z, since x = r·sin, and u runs 0..1 around.
Mesh Primitives::Revolve(const std::vector<ProfilePoint>& points, int segments)
{
    Mesh mesh;
    if (segments < 3)
        segments = 3;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
    {
        const ProfilePoint& p = points[i];
        const ProfilePoint& q = points[i + 1];
        for (int s = 0; s < segments; ++s)
        {
            float a0 = 2 * Pi * float(s) / float(segments);
            // For the last segment a1 is 2π, the same position as angle 0 but with u = 1, so the
            // texture does not wrap backwards across the seam.
            float a1 = 2 * Pi * float(s + 1) / float(segments);
            auto at = [](const ProfilePoint& point, float angle, float u)
            {
                float c = std::cos(angle), sn = std::sin(angle);
                // Points on the axis (poles, closed ends) are exactly on it, so the
                // triangles that meet there close instead of leaving slivers.
                if (std::fabs(point.radius) < 1e-6f)
                    c = sn = 0;
                return Corner(
                    {point.radius * sn, point.height, point.radius * c},
                    Vector3{point.normalRadius * sn, point.normalHeight, point.normalRadius * c}
                        .Normalised(),
                    u, point.v);
            };
            float u0 = float(s) / float(segments), u1 = float(s + 1) / float(segments);
            Quad(mesh, at(p, a0, u0), at(q, a0, u0), at(q, a1, u1), at(p, a1, u1));
        }
    }
    return mesh;
}

Mesh Primitives::Lathe(const Profile& profile, int segments, bool smooth)
{
    // Segment normals in the (radius, height) plane: a profile walked upwards on the
    // outside faces away from the axis.
    std::vector<std::array<float, 2>> normals;
    // (dy, −dr) turns the segment clockwise in the profile plane: the segment (1,0)→(1,1) gets the
    // normal (1,0), pointing away from the axis.
    for (std::size_t i = 0; i + 1 < profile.size(); ++i)
    {
        float dr = profile[i + 1][0] - profile[i][0], dy = profile[i + 1][1] - profile[i][1];
        float length = std::sqrt(dr * dr + dy * dy);
        normals.push_back(length > 0 ? std::array<float, 2>{dy / length, -dr / length}
                                     : std::array<float, 2>{0, 0});
    }
    float total = 0;
    // Cumulative profile length. It becomes 1 − v/total, so the first point gets v = 1 and the
    // last gets 0.
    std::vector<float> v{0};
    for (std::size_t i = 0; i + 1 < profile.size(); ++i)
    {
        float dr = profile[i + 1][0] - profile[i][0], dy = profile[i + 1][1] - profile[i][1];
        total += std::sqrt(dr * dr + dy * dy);
        v.push_back(total);
    }
    // Each segment becomes its own strip of two profile points whose normals are either
    // the segment's own or, at smooth joints, the average with the neighbour.
    Mesh mesh;
    for (std::size_t i = 0; i + 1 < profile.size(); ++i)
    {
        std::vector<ProfilePoint> strip;
        for (std::size_t end = 0; end < 2; ++end)
        {
            std::size_t point = i + end;
            std::array<float, 2> normal = normals[i];
            // For i = 0 this index wraps, but it is read only when hasNeighbour is true.
            std::size_t neighbour = end == 0 ? i - 1 : i + 1;
            bool hasNeighbour = end == 0 ? i > 0 : i + 1 < normals.size();
            if (smooth && hasNeighbour)
            {
                const auto& other = normals[neighbour];
                // Only joints bending by under 50° are smoothed: a right angle has a dot of 0,
                // below cos 50° ≈ 0.64, and stays sharp. The sum is left unnormalised because
                // Revolve normalises.
                if (normal[0] * other[0] + normal[1] * other[1] > std::cos(50 * Pi / 180))
                    normal = {normal[0] + other[0], normal[1] + other[1]};
            }
            // Fields in Revolve's order: radius, height, the two normal components, then v.
            strip.push_back({profile[point][0], profile[point][1], normal[0], normal[1],
                             total > 0 ? 1 - v[point] / total : 0});
        }
        mesh.Append(Revolve(strip, segments));
    }
    return mesh;
}

Mesh Primitives::Cylinder(float bottomRadius, float topRadius, float height, int segments,
                          bool bottomCap, bool topCap)
{
    // With caps, the profile runs from the axis out to the bottom rim, up to the top rim and back
    // to the axis. The bottom cap segment gets the normal (0,−1) and the top cap segment (0,1).
    Profile profile;
    if (bottomCap)
        profile.push_back({0, 0});
    profile.push_back({bottomRadius, 0});
    profile.push_back({topRadius, height});
    // A cone's tip already lies on the axis, so no top cap point is added.
    if (topCap && topRadius > 0)
        profile.push_back({0, height});
    return Lathe(profile, segments, false);
}

Mesh Primitives::Sphere(float radius, int segments, int rings)
{
    // A capsule of length 2·radius has no straight part and spans y 0..2r; moving it down by the
    // radius centres it.
    Mesh sphere = Capsule(radius, 2 * radius, segments, rings);
    sphere.Transform(Affine::Translation({0, -radius, 0}));
    return sphere;
}

Mesh Primitives::Capsule(float radius, float length, int segments, int rings)
{
    if (rings < 2)
        rings = 2;
    // A length under 2·radius clamps the straight part to 0.
    float straight = std::max(0.0f, length - 2 * radius);
    std::vector<ProfilePoint> points;
    // Steps per hemisphere, rounded up: rings=6 gives 3 steps (4 points per arc), rings=7 gives 4.
    int half = (rings + 1) / 2;
    for (int i = 0; i <= half; ++i)
    {
        float angle = -Pi / 2 + Pi / 2 * float(i) / float(half);
        float c = std::cos(angle), s = std::sin(angle);
        // The bottom arc runs from the pole to the equator at y = radius; (c, s) is the unit
        // direction from the arc's centre, used as the normal.
        points.push_back({radius * c, radius + radius * s, c, s, 0});
    }
    for (int i = 0; i <= half; ++i)
    {
        float angle = Pi / 2 * float(i) / float(half);
        float c = std::cos(angle), s = std::sin(angle);
        // The top arc is raised by the straight part. When that is 0, the band between the arcs
        // has no area and AddTriangle drops it.
        points.push_back({radius * c, radius + straight + radius * s, c, s, 0});
    }
    float top = 2 * radius + straight;
    for (ProfilePoint& point : points)
        point.v = top > 0 ? 1 - point.height / top : 0;
    return Revolve(points, segments);
}

Mesh Primitives::Extrusion(const Profile& polygon, float depth, bool smoothSides)
{
    Mesh mesh;
    Profile points = polygon;
    if (points.size() < 3)
        return mesh;
    if (SignedArea(points) < 0)
        points.assign(polygon.rbegin(), polygon.rend());
    // The extrusion is centred on z = 0.
    float front = -depth / 2, back = depth / 2;
    for (const auto& triangle : Triangulate(points))
    {
        auto at = [&](int i, float z, float normalZ)
        {
            const auto& p = points[std::size_t(i)];
            // u = x and v = −y keep the caps upright. Ear-clipped triangles face +z, so
            // AddTriangle flips those on the front cap, whose normal is −z.
            return Corner({p[0], p[1], z}, {0, 0, normalZ}, p[0], -p[1]);
        };
        mesh.AddTriangle(at(triangle[0], front, -1), at(triangle[1], front, -1),
                         at(triangle[2], front, -1));
        mesh.AddTriangle(at(triangle[0], back, 1), at(triangle[1], back, 1),
                         at(triangle[2], back, 1));
    }
    // Counter-clockwise in xy: the outward normal of edge p → q is (dy, −dx).
    std::size_t n = points.size();
    auto edgeNormal = [&](std::size_t i)
    {
        const auto &p = points[i], &q = points[(i + 1) % n];
        return Vector3{q[1] - p[1], -(q[0] - p[0]), 0}.Normalised();
    };
    float u = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto &p = points[i], &q = points[(i + 1) % n];
        Vector3 normal = edgeNormal(i), normalP = normal, normalQ = normal;
        if (smoothSides)
        {
            // The two ends of a side use different neighbouring edges, so each vertex normal
            // averages the two edges that meet there.
            normalP = (normal + edgeNormal((i + n - 1) % n)).Normalised();
            normalQ = (normal + edgeNormal((i + 1) % n)).Normalised();
        }
        // u accumulates the perimeter length and v runs 0..depth, both in world units.
        float length = std::hypot(q[0] - p[0], q[1] - p[1]);
        Quad(mesh, Corner({p[0], p[1], front}, normalP, u, 0),
             Corner({q[0], q[1], front}, normalQ, u + length, 0),
             Corner({q[0], q[1], back}, normalQ, u + length, depth),
             Corner({p[0], p[1], back}, normalP, u, depth));
        u += length;
    }
    return mesh;
}

Affine Primitives::AlongSegment(const Vector3& from, const Vector3& to)
{
    // Builds a frame with rows x, y, z and a translation of from, where y lies along the segment.
    // A zero-length segment keeps y up.
    Vector3 axis = to - from;
    float length = axis.Length();
    Vector3 y = length > 0 ? axis * (1 / length) : Vector3{0, 1, 0};
    // The helper axis is switched when y is near vertical, so the cross product never vanishes.
    Vector3 helper = std::fabs(y.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
    Vector3 x = Vector3::Cross(helper, y).Normalised();
    // z = x × y makes the rows a rotation with determinant +1, so Mesh::Transform swaps no
    // corners.
    Vector3 z = Vector3::Cross(x, y);
    Affine transform;
    transform.m[0] = {x.x, x.y, x.z};
    transform.m[1] = {y.x, y.y, y.z};
    transform.m[2] = {z.x, z.y, z.z};
    transform.m[3] = {from.x, from.y, from.z};
    return transform;
}

} // namespace NfContent
