// nfmodel: the developers' model object inspector.
//
//   nfmodel --info FILE.nfobj   prints the object's kind, counts, extents, material
//                               alternatives, bones and animation range
//
// It works from the folder that holds FILE, so the engine sees the relative path it
// always works with. A file the loader rejects prints the loader's messages and exits 1.

#include "core/debug/Exception.h"
#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "io/VirtualFileMan.h"
#include "toolbox/models/Animation.h"
#include "toolbox/models/GeoModel.h"
#include "toolbox/models/Helpers.h"
#include "toolbox/models/LoadObject.h"
#include "toolbox/models/RiggedModel.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

using namespace Toolbox::Models;
using Korvane::Strings::FormatFloat;
using Korvane::Strings::ToUtf8;

// Exit code 2 marks wrong usage, apart from exit code 1 for a file that cannot be entered or
// loaded.
int Usage()
{
    std::fputs("usage: nfmodel --info FILE.nfobj\n", stderr);
    return 2;
}

// Compares declaration addresses with the two shared declarations. A model holding any other
// declaration object, even an equal one, or none at all, is reported as unknown.
const char* FormatName(const GeoModel& model)
{
    if (model.GetDeclaration() == &GeoModel::PositionTexture())
        return "XYZUV";
    if (model.GetDeclaration() == &GeoModel::PositionTextureNormal())
        return "XYZUVN9";
    return "unknown (no declaration)";
}

void PrintMesh(const GeoModel& model)
{
    std::printf("vertex format: %s, %u bytes per vertex\n", FormatName(model),
                unsigned(model.GetStride()));
    std::printf("vertices: %u\n", unsigned(model.GetVertexCount()));
    // The triangle count is whole-number division, e.g. 9 indices give 3 triangles. A remainder is
    // dropped.
    std::printf("indices: %u of %u bits (%u triangles)\n", unsigned(model.GetIndexCount()),
                unsigned(model.GetIndexBits()), unsigned(model.GetIndexCount() / 3));
    const GeoModel::Extents& box = model.GetExtents();
    std::printf("extents: (%s, %s, %s) to (%s, %s, %s)\n", FormatFloat(box.minX).c_str(),
                FormatFloat(box.minY).c_str(), FormatFloat(box.minZ).c_str(),
                FormatFloat(box.maxX).c_str(), FormatFloat(box.maxY).c_str(),
                FormatFloat(box.maxZ).c_str());
    // Each alternative is a list of entries, and each entry names the face from which its material
    // applies.
    const auto& alternatives = model.GetAlternatives();
    std::printf("material alternatives: %zu\n", alternatives.size());
    for (std::size_t alternative = 0; alternative < alternatives.size(); ++alternative)
        for (const TexModel::Entry& entry : alternatives[alternative])
            std::printf("  alternative %zu from face %u: %s\n", alternative,
                        unsigned(entry.startFace), ToUtf8(entry.material).c_str());
}

void Print(const IObject& object)
{
    std::printf("name: %s\n", ToUtf8(object.GetName()).c_str());
    // Rigged models are tested before GeoModel. PrintMesh accepts one, so it is also a GeoModel,
    // and testing GeoModel first would print it without its bones.
    if (const auto* rigged = dynamic_cast<const RiggedModel*>(&object))
    {
        std::printf("kind: RiggedModel\n");
        PrintMesh(*rigged);
        std::printf("transformations per vertex: %d\n", int(rigged->GetTransformationsPerVertex()));
        std::printf("bones: %zu\n", rigged->GetBones().size());
        for (std::size_t bone = 0; bone < rigged->GetBones().size(); ++bone)
            std::printf("  %zu: %s\n", bone, rigged->GetBones()[bone].name.c_str());
    }
    else if (const auto* mesh = dynamic_cast<const GeoModel*>(&object))
    {
        std::printf("kind: GeoModel\n");
        PrintMesh(*mesh);
    }
    else if (const auto* animation = dynamic_cast<const Animation*>(&object))
    {
        std::printf("kind: Animation\n");
        std::printf("range: %u frames at %s frames per second\n", unsigned(animation->GetLength()),
                    FormatFloat(animation->GetFramesPerSecond()).c_str());
        std::printf("bones: %zu\n", animation->GetBones().size());
        // A negative parent marks a root; any other value indexes the same animation's bone list.
        for (const Animation::Bone& bone : animation->GetBones())
            std::printf("  %s (parent %s)\n", bone.name.c_str(),
                        bone.parent < 0
                            ? "none"
                            : animation->GetBones()[std::size_t(bone.parent)].name.c_str());
    }
    else if (const auto* helpers = dynamic_cast<const Helpers*>(&object))
    {
        std::printf("kind: Helpers\n");
        std::printf("helpers: %zu\n", helpers->GetHelpers().size());
        // A helper without a parent prints "none"; otherwise its parent's name is printed.
        for (const Helpers::Helper& helper : helpers->GetHelpers())
            std::printf("  %s (parent %s) at (%s, %s, %s)\n", helper.name.c_str(),
                        helper.parent ? helper.parent->c_str() : "none",
                        FormatFloat(helper.position[0]).c_str(),
                        FormatFloat(helper.position[1]).c_str(),
                        FormatFloat(helper.position[2]).c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Accepts exactly "--info FILE" and nothing more.
    if (argc != 3 || std::string(argv[1]) != "--info")
        return Usage();
    std::string path = argv[2];
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos)
    {
        // "/chair.nfobj" enters "/", and "models/chair.nfobj" enters "models". A path without a
        // slash is loaded from the current folder.
        std::string folder = slash == 0 ? "/" : path.substr(0, slash);
        if (::chdir(folder.c_str()) != 0)
        {
            std::fprintf(stderr, "nfmodel: cannot enter folder %s\n", folder.c_str());
            return 1;
        }
        // The loader is handed only the file name, relative to the folder just entered.
        path = path.substr(slash + 1);
    }
    try
    {
        Korvane::Core::VirtualFileMan files;
        std::unique_ptr<IObject> object = LoadObject(files, Korvane::Strings::FromUtf8(path));
        // A null object means the file is not of any type LoadObject knows; errors while loading
        // come as a thrown exception instead.
        if (!object)
        {
            // The message shows the path as given, not the name left after the change of folder.
            std::fprintf(stderr, "nfmodel: %s is not a model object of a known type\n", argv[2]);
            return 1;
        }
        Print(*object);
        return 0;
    }
    catch (Korvane::Debug::Exception* thrown)
    {
        // Owning the pointer deletes the engine exception once its chain has been printed.
        std::unique_ptr<Korvane::Debug::Exception> owned(thrown);
        // Prints the outer message first, then each inner cause in turn.
        for (Korvane::Debug::Exception* link = thrown; link; link = link->Inner())
            std::fprintf(stderr, "nfmodel: %s\n", ToUtf8(link->GetMessage()).c_str());
        return 1;
    }
}
