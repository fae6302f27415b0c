// The game folder the content build wrote, walked as the engine will read it: every
// texture decodes, every material reads with its imports and names a texture that
// exists, every model's materials exist, skeletons and animations agree, every path a
// scene names exists, every sound decodes, and the pack holds exactly the data folder.

#include "core/collections/Bitmap.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"
#include "tests/toolbox/resources/GameFolderFiles.h"
#include "platform/images/Images.h"
#include "toolbox/entities/base/resources/MaterialDescription.h"
#include "toolbox/models/Animation.h"
#include "toolbox/models/LoadObject.h"
#include "toolbox/models/RiggedModel.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vorbis/vorbisfile.h>

namespace NfContent
{
namespace
{

namespace fs = std::filesystem;
using Korvane::Strings::FromUtf8;
using Korvane::Strings::ToUtf8;

// These tests read the game folder a separate content build has already written; they build
// nothing themselves.
class ContentGameFolder : public ::testing::Test
{
protected:
    // The working directory is saved before it is changed and put back in TearDown, so later tests
    // start where they expect; the engine's "./data/..." paths then resolve inside the game
    // folder.
    void SetUp() override
    {
        previous = fs::current_path();
        // If the data folder is missing, the test stops here rather than failing on every file.
        ASSERT_TRUE(fs::is_directory(game / "data")) << "the content build has not run";
        fs::current_path(game);
    }
    void TearDown() override { fs::current_path(previous); }

    // Lists the game folder's files with the given extensions; the paths start with "./", as the
    // engine names them.
    static std::vector<std::string> Files(std::initializer_list<const char*> extensions)
    {
        return Corvelle::Tests::GameFolderFiles(extensions);
    }

    // Runs `check`; an engine exception becomes a test failure naming the file.
    template <typename Check> static void Engine(const std::string& file, Check check)
    {
        try
        {
            check();
        }
        catch (Korvane::Debug::Exception* thrown)
        {
            std::unique_ptr<Korvane::Debug::Exception> owned(thrown);
            ADD_FAILURE() << file << ": " << ToUtf8(thrown->Describe());
        }
    }

    const fs::path game = fs::path(CORVELLE_BINARY_DIR) / "game";
    fs::path previous;
    Korvane::Core::VirtualFileMan files;
};

// Each image must decode to four bytes per pixel with sides from 16 to 1024, and the set of
// extensions seen must cover all four formats, so a decoder nothing uses also fails.
TEST_F(ContentGameFolder, EveryTextureDecodesAndEveryDecoderIsUsed)
{
    std::set<std::string> formats;
    for (const std::string& path : Files({".png", ".tga", ".jpg", ".tif"}))
        Engine(path,
               [&]
               {
                   auto file = files.Open(FromUtf8(path), Korvane::IO::OpenFlags::Read);
                   auto bitmap = Korvane::Images::Images::Load(*file);
                   EXPECT_EQ(bitmap->ElementSize(), 4) << path;
                   EXPECT_GE(std::min(bitmap->Width(), bitmap->Height()), 16) << path;
                   EXPECT_LE(std::max(bitmap->Width(), bitmap->Height()), 1024) << path;
                   formats.insert(fs::path(path).extension().string());
               });
    EXPECT_EQ(formats, (std::set<std::string>{".jpg", ".png", ".tga", ".tif"}));
}

TEST_F(ContentGameFolder, EveryMaterialReadsAndNamesAnExistingTexture)
{
    using Toolbox::Entities::Base::MaterialDescription;
    int transparent = 0, additive = 0;
    std::vector<std::string> materials = Files({".nfmat"});
    ASSERT_FALSE(materials.empty());
    for (const std::string& path : materials)
        Engine(path,
               [&]
               {
                   // The name is the path without ".nfmat", six characters, which is how
                   // MaterialDescription names a material.
                   std::u16string name = FromUtf8(path.substr(0, path.size() - 6));
                   // Read resolves the material's imports, so an import that is missing or does
                   // not parse fails here.
                   auto root = MaterialDescription::Read(files, name);
                   // Shared bases carry settings only; the materials models name have albedos.
                   if (!root->Find(u"Textures"))
                       return;
                   MaterialDescription material = MaterialDescription::Interpret(*root, name);
                   // The albedo is named relative to the material's own folder, so it is joined to
                   // that folder before the existence check.
                   std::u16string texture = MaterialDescription::Join(
                       MaterialDescription::FolderOf(name), material.albedo);
                   EXPECT_TRUE(files.Exists(texture)) << path << " names " << ToUtf8(texture);
                   // At least one transparent material and at least one that is transparent with
                   // destinationBlend 1 must exist, so both blend paths are exercised.
                   transparent += material.transparent;
                   additive += material.transparent && material.destinationBlend == 1;
               });
    EXPECT_GT(transparent, 0);
    EXPECT_GT(additive, 0);
}

TEST_F(ContentGameFolder, ModelsNameExistingMaterialsAndAnimationsMatchTheirSkeleton)
{
    // Bone names are gathered per folder, as a union over every rigged model found there; each
    // animation's bone set is compared against its own folder's entry after the walk.
    std::map<std::string, std::set<std::string>> skeletons; // folder → bone names
    std::vector<std::pair<std::string, std::set<std::string>>> animations;
    for (const std::string& path : Files({".nfobj"}))
        Engine(path,
               [&]
               {
                   auto object = Toolbox::Models::LoadObject(files, FromUtf8(path));
                   ASSERT_NE(object, nullptr) << path;
                   std::string folder = fs::path(path).parent_path().generic_string();
                   if (auto* model = dynamic_cast<Toolbox::Models::GeoModel*>(object.get()))
                   {
                       EXPECT_GT(model->GetIndexCount(), 0u) << path;
                       EXPECT_FALSE(model->GetAlternatives().empty()) << path;
                       for (const auto& alternative : model->GetAlternatives())
                           for (const auto& entry : alternative)
                               EXPECT_TRUE(files.Exists(FromUtf8(folder + "/") + entry.material +
                                                        u".nfmat"))
                                   << path << " names " << ToUtf8(entry.material);
                       if (auto* rigged = dynamic_cast<Toolbox::Models::RiggedModel*>(model))
                       {
                           // A rigged model must carry exactly two alternatives.
                           EXPECT_EQ(model->GetAlternatives().size(), 2u) << path;
                           for (const auto& bone : rigged->GetBones())
                               skeletons[folder].insert(bone.name);
                       }
                   }
                   else if (auto* animation =
                                dynamic_cast<Toolbox::Models::Animation*>(object.get()))
                   {
                       EXPECT_GT(animation->GetLength(), 0u);
                       std::set<std::string> bones;
                       for (const auto& bone : animation->GetBones())
                           bones.insert(bone.name);
                       // Animations are checked after the loop because a skeleton may be loaded
                       // after the animation that uses it.
                       animations.push_back({folder, bones});
                   }
               });
    ASSERT_FALSE(skeletons.empty());
    // At least two animations must be found, so the comparison below is not empty.
    ASSERT_GE(animations.size(), 2u);
    for (const auto& [folder, bones] : animations)
        EXPECT_EQ(bones, skeletons[folder]) << "an animation in " << folder;
}

// The signed volume enclosed by a model's triangles is positive when they are wound
// outwards (the culling keeps their fronts) and negative for a solid turned inside
// out. The room and the view outside are seen from within and are left out.
TEST_F(ContentGameFolder, ModelsAreWoundOutwards)
{
    const std::set<std::string> seenFromWithin{"./data/kitchen/Room.nfobj",
                                               "./data/kitchen/Outside.nfobj"};
    for (const std::string& path : Files({".nfobj"}))
        Engine(path,
               [&]
               {
                   auto object = Toolbox::Models::LoadObject(files, FromUtf8(path));
                   auto* model = dynamic_cast<Toolbox::Models::GeoModel*>(object.get());
                   // Objects that are not GeoModels, such as animations, have no triangles to sum.
                   if (!model || seenFromWithin.count(path))
                       return;
                   double volume = 0;
                   // Indices are 16-bit, two bytes each, and the first 12 bytes of every vertex
                   // are its position as three floats; the stride steps from one vertex to the
                   // next.
                   for (std::uint32_t triangle = 0; triangle < model->GetIndexCount() / 3;
                        ++triangle)
                   {
                       float p[3][3];
                       for (int corner = 0; corner < 3; ++corner)
                       {
                           std::uint16_t index;
                           std::memcpy(&index,
                                       model->GetIndices().data() +
                                           (triangle * 3 + std::uint32_t(corner)) * 2,
                                       2);
                           std::memcpy(p[corner],
                                       model->GetVertices().data() +
                                           std::size_t(index) * model->GetStride(),
                                       12);
                       }
                       // Each triangle adds the determinant of its three corners over six, the
                       // signed volume of the tetrahedron it forms with the origin. For corners
                       // (1,0,0), (0,1,0), (0,0,1) that is 1/6; swapping two corners makes it
                       // -1/6. On a closed surface the sum does not depend on the origin.
                       volume += (p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                                  p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                                  p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0])) /
                                 6.0;
                   }
                   EXPECT_GT(volume, 0) << path << " is wound inwards";
               });
}

// Every ".xml" in the game folder counts as a scene, and there must be at least one.
TEST_F(ContentGameFolder, EveryPathASceneNamesExists)
{
    std::vector<std::string> scenes;
    for (const std::string& path : Files({".xml"}))
        scenes.push_back(path);
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes)
        Engine(scene,
               [&]
               {
                   auto file = files.Open(FromUtf8(scene), Korvane::IO::OpenFlags::Read);
                   Korvane::IO::XmlDocument document(*file);
                   ASSERT_NE(document.GetRoot(), nullptr);
                   // A depth-first walk with an explicit stack visits every element once; the
                   // order does not matter because each attribute is checked on its own.
                   std::vector<const Korvane::IO::XmlNode*> pending{document.GetRoot()};
                   while (!pending.empty())
                   {
                       const Korvane::IO::XmlNode* node = pending.back();
                       pending.pop_back();
                       for (auto* child = node->GetFirstChild(); child; child = child->GetNext())
                           pending.push_back(child);
                       for (auto* attribute = node->GetFirstAttribute(); attribute;
                            attribute = attribute->GetNext())
                       {
                           std::u16string value(attribute->GetValue().View());
                           // Only values starting with "./data/" are taken as paths; every other
                           // attribute is ignored.
                           if (value.rfind(u"./data/", 0) != 0)
                               continue;
                           // Material paths name the file without its extension.
                           bool found = files.Exists(value) || files.Exists(value + u".nfmat");
                           EXPECT_TRUE(found) << scene << " names " << ToUtf8(value);
                       }
                   }
               });
}

TEST_F(ContentGameFolder, EverySoundDecodes)
{
    // At least seven sounds must be found, so a build that drops most of them fails.
    std::vector<std::string> sounds = Files({".wav", ".ogg"});
    ASSERT_GE(sounds.size(), 7u);
    for (const std::string& path : sounds)
    {
        SCOPED_TRACE(path);
        // substr(2) strips the leading "./" to give a host path relative to the game folder, the
        // working directory.
        std::ifstream in(path.substr(2), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        // Anything of 44 bytes or less cannot hold a WAV header and any samples.
        ASSERT_GT(bytes.size(), 44u);
        if (fs::path(path).extension() == ".wav")
        {
            // "RIFF" at offset 0 and "data" at offset 36 mean a 16-byte fmt chunk followed
            // directly by the data chunk, the layout SoundRecipe::Wave writes.
            EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
            EXPECT_EQ(std::string(bytes.data() + 36, 4), "data");
            continue;
        }
        OggVorbis_File file;
        // If the stream does not open, the ASSERT leaves the test, and the OggVorbis_File is not
        // cleared.
        ASSERT_EQ(ov_fopen(path.substr(2).c_str(), &file), 0);
        // Every Ogg sound must be mono.
        EXPECT_EQ(ov_info(&file, -1)->channels, 1);
        // Voice lines are 16 kHz, the room's loops 44.1 kHz: every one lasts over a second.
        EXPECT_GT(ov_time_total(&file, -1), 1.0);
        ov_clear(&file);
    }
}

TEST_F(ContentGameFolder, ThePackHoldsTheDataFolder)
{
    // Mounted into a file manager that has nothing else mounted, the pack is mount 0.
    ASSERT_TRUE(files.Mount(u"./data.nfpacked"));
    const auto& root = files.GetMount(0).GetRoot();
    std::size_t count = 0;
    // Walks the data folder on disk, from the game folder as the working directory, and requires
    // each regular file to appear in the pack under the same "data/..." path with the same byte
    // size.
    for (const auto& entry : fs::recursive_directory_iterator("data"))
    {
        if (!entry.is_regular_file())
            continue;
        ++count;
        std::string rest = entry.path().generic_string(); // "data/…", as the pack names it
        const auto* element = root.Lookup(FromUtf8(rest));
        ASSERT_NE(element, nullptr) << rest << " is not in the pack";
        ASSERT_FALSE(element->IsFolder());
        EXPECT_EQ(static_cast<const Korvane::Core::VirtualFileMan::MountedFolder::File*>(element)
                      ->GetSize(),
                  entry.file_size())
            << rest;
    }
    // A count of zero would mean the walk saw no files, so the loop above proved nothing.
    EXPECT_GT(count, 0u);
}

} // namespace
} // namespace NfContent
