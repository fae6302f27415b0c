/*
 * Turns a model recipe into an engine model. Statements are read in order: "bone" lines are left
 * to the skeleton, each "part" opens a part with materials, UV projection, normal style and bones,
 * and every other statement is a shape. Each shape is built, shaded and projected with its part's
 * settings, which the shape may override, and appended to the last part. The triangles of all
 * parts are then welded into one vertex list, written in the position-texture-normal layout with
 * 16-bit indices. When the skeleton has bones, each vertex also gets weights drawn from its part's
 * bones.
 */
#include "ModelRecipe.h"

#include "Mesh.h"
#include "Primitives.h"
#include "Recipe.h"
#include "Skeleton.h"
#include "core/strings/String.h"
#include "toolbox/models/RiggedModel.h"

#include <cstring>
#include <map>

namespace NfContent
{

using Toolbox::Models::GeoModel;
using Toolbox::Models::RiggedModel;

namespace
{

struct PartSettings
{
    std::vector<std::string> materials;
    UvProjection projection;
    bool flat = false;
    // Indices into the skeleton's bones, resolved from bones= when the part is read.
    std::vector<int> bones;
};

struct Part
{
    PartSettings settings;
    Mesh mesh;
};

// Starts from the settings passed in (a part's, or the defaults) and changes only the keys
// present, so a shape inherits whatever it does not name.
UvProjection ReadProjection(const Statement& s, UvProjection projection)
{
    if (s.Has("uv"))
    {
        std::string kind = s.Text("uv");
        if (kind == "box")
            projection.kind = UvProjection::Kind::Box;
        else if (kind == "cylinder")
            projection.kind = UvProjection::Kind::Cylinder;
        else if (kind == "planar")
            projection.kind = UvProjection::Kind::Planar;
        else if (kind == "native")
            projection.kind = UvProjection::Kind::Native;
        else
            s.Fail("uv must be box, cylinder, planar or native");
    }
    if (s.Has("uvaxis"))
    {
        std::string axis = s.Text("uvaxis");
        if (axis != "x" && axis != "y" && axis != "z")
            s.Fail("uvaxis must be x, y or z");
        // Maps "x", "y", "z" to 0, 1, 2, the numbering UvProjection::axis uses.
        projection.axis = axis[0] - 'x';
    }
    projection.scale = s.Pair("uvscale", projection.scale);
    projection.offset = s.Pair("uvoffset", projection.offset);
    projection.centre = s.Vector("uvcentre", projection.centre);
    return projection;
}

bool ReadFlat(const Statement& s, bool flat)
{
    // Without normals= the caller's default stands, for example the part's style for a shape.
    if (!s.Has("normals"))
        return flat;
    std::string normals = s.Text("normals");
    if (normals != "flat" && normals != "smooth")
        s.Fail("normals must be flat or smooth");
    return normals == "flat";
}

int Segments(const Statement& s, int fallback)
{
    int segments = s.Integer("segments", fallback);
    // The fallback is also range-checked, so callers must pass a value within 3..256.
    if (segments < 3 || segments > 256)
        s.Fail("segments must be 3 to 256");
    return segments;
}

float Positive(const Statement& s, const std::string& key, float fallback)
{
    // A fallback of 0 makes the key required; a positive fallback makes it optional. The negated
    // test also rejects NaN.
    float value = s.Has(key) || fallback > 0 ? s.Number(key, fallback) : s.RequiredNumber(key);
    if (!(value > 0))
        s.Fail(key + " must be above 0");
    return value;
}

// A shape along y from 0 to its length, placed between from= and to= when given.
bool Segment(const Statement& s, float& length, Affine& placement)
{
    // Returns false only when both keys are absent; if just one is given, the other defaults to
    // the origin.
    if (!s.Has("from") && !s.Has("to"))
        return false;
    Vector3 from = s.Vector("from", {}), to = s.Vector("to", {});
    length = (to - from).Length();
    if (!(length > 0))
        s.Fail("from= and to= must differ");
    // The placement maps the primitive's y axis onto from→to, with its origin at from.
    placement = Primitives::AlongSegment(from, to);
    return true;
}

Mesh Shape(const Statement& s)
{
    const std::string& kind = s.keyword;
    Affine placement;
    Mesh mesh;
    if (kind == "box")
    {
        if (s.Has("size"))
        {
            // size= centres the box on the origin: size=2,1,1 gives min −1,−0.5,−0.5 and max
            // 1,0.5,0.5.
            Vector3 half = s.Vector("size", {}) * 0.5f;
            mesh = Primitives::Box(-half, half);
        }
        else
        {
            Vector3 lo = s.Vector("min", {}), hi = s.Vector("max", {});
            // The comparison is strict on every axis, so a box that is flat on any axis is
            // refused.
            if (!(lo.x < hi.x && lo.y < hi.y && lo.z < hi.z))
                s.Fail("a box needs min= below max= on every axis (or size=)");
            mesh = Primitives::Box(lo, hi);
        }
    }
    else if (kind == "plane")
    {
        auto size = s.Pair("size", {1, 1});
        mesh = Primitives::Plane(size[0], size[1]);
    }
    else if (kind == "cylinder" || kind == "cone")
    {
        float height = 0;
        if (!Segment(s, height, placement))
            height = Positive(s, "height", 0);
        float radius = Positive(s, "radius", 0);
        // A cone always has a top radius of 0; a cylinder's top= defaults to its radius.
        float top = kind == "cone" ? 0 : s.Number("top", radius);
        std::string caps = s.Text("caps", "both");
        if (caps != "both" && caps != "top" && caps != "bottom" && caps != "none")
            s.Fail("caps must be both, top, bottom or none");
        mesh = Primitives::Cylinder(radius, top, height, Segments(s, 16),
                                    caps == "both" || caps == "bottom",
                                    caps == "both" || caps == "top");
    }
    else if (kind == "sphere")
        mesh = Primitives::Sphere(Positive(s, "radius", 0), Segments(s, 16), s.Integer("rings", 8));
    else if (kind == "capsule")
    {
        float length = 0;
        if (!Segment(s, length, placement))
            length = Positive(s, "length", 0);
        mesh = Primitives::Capsule(Positive(s, "radius", 0), length, Segments(s, 12),
                                   s.Integer("rings", 6));
    }
    else if (kind == "lathe")
    {
        auto profile = s.Points("profile");
        if (profile.size() < 2)
            s.Fail("a lathe needs a profile of two points or more");
        // Lathes are smooth unless normals=flat, while extrusions default to flat sides
        // (ReadFlat(s, true)) unless normals=smooth.
        mesh = Primitives::Lathe(profile, Segments(s, 24), !ReadFlat(s, false));
    }
    else if (kind == "extrude")
    {
        auto points = s.Points("points");
        if (points.size() < 3)
            s.Fail("an extrusion needs three points or more");
        mesh = Primitives::Extrusion(points, Positive(s, "depth", 0), !ReadFlat(s, true));
    }
    else
        s.Fail("unknown statement \"" + kind + "\"");

    // Row vectors apply left to right: scale, rotate, placement, then move. Example: scale=2,2,2
    // with move=1,0,0 takes (1,0,0) to (2,0,0), then to (3,0,0).
    Affine transform =
        Affine::Scaling(s.Vector("scale", {1, 1, 1}))
            .Then(Affine::Rotation(Quaternion::FromEulerDegrees(s.Vector("rotate", {}))))
            .Then(placement)
            .Then(Affine::Translation(s.Vector("move", {})));
    mesh.Transform(transform);
    // Inverting after the transform keeps the inside-out winding whatever mirroring the transform
    // did.
    if (s.HasWord("invert"))
        mesh.Invert();
    return mesh;
}

// Copies each float's four bytes in native order one after another; the caller must provide room
// for all of them.
void WriteFloats(std::uint8_t* target, std::initializer_list<float> values)
{
    for (float value : values)
    {
        std::memcpy(target, &value, 4);
        target += 4;
    }
}

// Any direction across the normal, for the two vectors that travel with each vertex.
Vector3 Across(const Vector3& normal)
{
    // The helper axis is switched when the normal is near y, so the cross product never
    // degenerates.
    Vector3 helper = std::fabs(normal.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
    return Vector3::Cross(helper, normal).Normalised();
}

} // namespace

std::unique_ptr<GeoModel> ModelRecipe::Build(const Recipe& recipe, const std::string& name)
{
    recipe.RefuseVariants();
    // The skeleton is read first so that bones= on later part statements can be resolved to
    // indices.
    Skeleton skeleton = Skeleton::FromRecipe(recipe);
    bool rigged = !skeleton.Bones().empty();

    std::vector<Part> parts;
    for (const Statement& s : recipe.statements)
    {
        if (s.keyword == "bone")
            continue;
        if (s.keyword == "part")
        {
            Part part;
            part.settings.materials = s.List("material");
            if (part.settings.materials.empty())
                s.Fail("a part needs material=");
            part.settings.projection = ReadProjection(s, {});
            part.settings.flat = ReadFlat(s, false);
            for (const std::string& bone : s.List("bones"))
            {
                int index = skeleton.Find(bone);
                if (index < 0)
                    s.Fail("no bone " + bone);
                part.settings.bones.push_back(index);
            }
            parts.push_back(std::move(part));
            continue;
        }
        // A shape before the first "part" has no settings to take, so it fails.
        if (parts.empty())
            s.Fail("shapes belong to a part: begin with \"part\"");
        Part& part = parts.back();
        Mesh mesh = Shape(s);
        // Flat normals are set before projection. Box projection chooses its axis from the face
        // normal, not the corner normals, so the order does not affect it.
        if (ReadFlat(s, part.settings.flat))
            mesh.FlatNormals();
        mesh.Project(ReadProjection(s, part.settings.projection));
        part.mesh.Append(mesh);
    }
    if (parts.empty())
        throw RecipeError(recipe.path + ": the model has no parts");

    std::unique_ptr<GeoModel> model =
        rigged ? std::make_unique<RiggedModel>() : std::make_unique<GeoModel>();
    model->SetName(Korvane::Strings::FromUtf8(name));

    // Corners that agree in every attribute (and, when skinned, in their part's bones)
    // share one vertex.
    struct Key
    {
        std::array<float, 8> attributes;
        std::size_t part;
        bool operator<(const Key& o) const
        {
            return part != o.part ? part < o.part : attributes < o.attributes;
        }
    };
    // Maps each distinct vertex key to its index in vertices; vertexPart records the part of each
    // vertex for skinning.
    std::map<Key, std::uint32_t> indexOf;
    std::vector<MeshVertex> vertices;
    std::vector<std::size_t> vertexPart;
    std::vector<std::uint32_t> indices;
    std::size_t alternatives = 0;
    // Parts with fewer materials repeat their last one. Example: parts with A,B and with C give
    // alternative 1 the materials B and C.
    for (const Part& part : parts)
        alternatives = std::max(alternatives, part.settings.materials.size());
    // Counts triangles across all parts, so each material entry starts at the first triangle of
    // its part.
    std::uint32_t face = 0;
    for (std::size_t p = 0; p < parts.size(); ++p)
    {
        for (std::size_t alternative = 0; alternative < alternatives; ++alternative)
        {
            const auto& materials = parts[p].settings.materials;
            const std::string& material = materials[std::min(alternative, materials.size() - 1)];
            // Only compares against the last entry of this alternative, so a material change is
            // recorded once per run of parts.
            const auto& list = model->EnsureAlternative(std::uint32_t(alternative));
            // Consecutive parts with one material need one entry.
            if (list.empty() || list.back().material != Korvane::Strings::FromUtf8(material))
                model->SetMaterial(std::uint32_t(alternative), face,
                                   Korvane::Strings::FromUtf8(material));
        }
        for (const Mesh::Triangle& triangle : parts[p].mesh.Triangles())
        {
            for (const MeshVertex& corner : triangle)
            {
                // The part is in the key only when skinned, because weights depend on the part's
                // bones. Unskinned parts may share vertices across parts.
                Key key{{corner.position.x, corner.position.y, corner.position.z, corner.normal.x,
                         corner.normal.y, corner.normal.z, corner.u, corner.v},
                        rigged ? p : 0};
                // emplace leaves an existing entry in place and returns it, so a repeated corner
                // reuses its index; a new one gets the next free index.
                auto [found, added] = indexOf.emplace(key, std::uint32_t(vertices.size()));
                if (added)
                {
                    vertices.push_back(corner);
                    vertexPart.push_back(p);
                }
                indices.push_back(found->second);
            }
            ++face;
        }
    }
    // Counts above 65535 cannot all be addressed by 16-bit indices.
    if (vertices.size() > 65535)
        throw RecipeError(recipe.path + ": " + std::to_string(vertices.size()) +
                          " vertices do not fit 16-bit indices; use fewer segments");

    model->SetVertexFormat(&GeoModel::PositionTextureNormal(),
                           GeoModel::PositionTextureNormalStride, std::uint32_t(vertices.size()));
    model->SetIndexFormat(16, std::uint32_t(indices.size()));
    std::uint8_t* vertexBytes = model->GetVertices().data();
    for (const MeshVertex& vertex : vertices)
    {
        // The two vectors across the normal come from the normal alone, not from the texture
        // coordinates.
        Vector3 n = vertex.normal, t = Across(n), b = Vector3::Cross(n, t);
        WriteFloats(vertexBytes, {vertex.position.x, vertex.position.y, vertex.position.z, vertex.u,
                                  vertex.v, n.x, n.y, n.z, t.x, t.y, t.z, b.x, b.y, b.z});
        // Advances by the format's stride from the start of each vertex, not by the bytes written.
        vertexBytes += GeoModel::PositionTextureNormalStride;
    }
    for (std::size_t i = 0; i < indices.size(); ++i)
    {
        // The vertex-count check above keeps every index within 16 bits.
        std::uint16_t index = std::uint16_t(indices[i]);
        std::memcpy(model->GetIndices().data() + i * 2, &index, 2);
    }

    if (rigged)
    {
        auto& riggedModel = static_cast<RiggedModel&>(*model);
        for (const Skeleton::Bone& bone : skeleton.Bones())
            riggedModel.GetBones().push_back({bone.name, bone.bind.Flat()});
        riggedModel.SetTransformationsPerVertex(Skeleton::MaximumInfluences);
        std::uint8_t* skin = riggedModel.GetSkinData().data();
        for (std::size_t v = 0; v < vertices.size(); ++v)
        {
            // Each entry is written as a 32-bit bone index followed by a 32-bit float weight, one
            // SkinEntryBytes step per entry.
            for (const auto& [bone, weight] :
                 skeleton.Weigh(vertices[v].position, parts[vertexPart[v]].settings.bones))
            {
                std::int32_t index = bone;
                std::memcpy(skin, &index, 4);
                std::memcpy(skin + 4, &weight, 4);
                skin += RiggedModel::SkinEntryBytes;
            }
        }
    }
    return model;
}

} // namespace NfContent
