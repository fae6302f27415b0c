// Model objects: reading hand-made headers, saving and reloading every object kind byte
// for byte, and rejecting headers whose offsets, counts and indices the data cannot hold.

#include "io/IoTestSupport.h"
#include "io/VirtualFileMan.h"
#include "toolbox/models/Animation.h"
#include "toolbox/models/FragmentShader.h"
#include "toolbox/models/GeoModel.h"
#include "toolbox/models/Helpers.h"
#include "toolbox/models/LoadObject.h"
#include "toolbox/models/RiggedModel.h"

#include <cstring>
#include <functional>
#include <typeinfo>

namespace Korvane::Tests
{
namespace
{

using namespace Toolbox::Models;

// Each float is copied as its raw four bytes in host byte order, so Floats({1, 2}) gives an 8-byte
// string; an empty list gives an empty string.
std::string Floats(std::initializer_list<float> values)
{
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Same packing for 16-bit values, two bytes each: Words({0, 1, 2, 0, 2, 3}) is the 12 bytes that
// IndexLength="16" with IndexCount="6" asks for.
std::string Words(std::initializer_list<std::uint16_t> values)
{
    std::string bytes(values.size() * 2, '\0');
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// One 8-byte skin entry: the bone number in the first four bytes and its weight in the last four.
std::string SkinEntry(std::uint32_t bone, float weight)
{
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &bone, 4);
    std::memcpy(bytes.data() + 4, &weight, 4);
    return bytes;
}

// The innermost message of an exception chain.
std::string Cause(Debug::Exception* thrown)
{
    // Follows Inner() until it is null, so the result is the message of the last exception in the
    // chain; thrown must not be null.
    while (thrown->Inner())
        thrown = thrown->Inner();
    return Utf8(thrown->GetMessage());
}

// Each object is written as two host files sharing a base name, and the same VirtualFileMan is
// handed to every LoadObject and Save so saved files can be read back.
class ModelObjectTest : public ScratchFolder
{
protected:
    void WriteObject(const std::string& header, const std::string& data)
    {
        // The header is wrapped in an XML declaration and a <Data> root, and the data file gets
        // the same base name with the .nfdat extension, which the loader looks for beside the
        // .nfobj file.
        WriteHostFile("object.nfobj", "<?xml version=\"1.0\"?>\n<Data>" + header + "</Data>");
        WriteHostFile("object.nfdat", data);
    }

    std::unique_ptr<IObject> Load(const std::string& path = "object.nfobj")
    {
        return LoadObject(files, Strings::FromUtf8(path));
    }

    template <typename T>
    std::unique_ptr<T> LoadAs(const std::string& header, const std::string& data)
    {
        WriteObject(header, data);
        // The two-argument LoadObject returns a new object whose kind follows the header's Meta
        // Type.
        std::unique_ptr<IObject> object = Load();
        auto* typed = dynamic_cast<T*>(object.get());
        EXPECT_NE(typed, nullptr);
        // Ownership moves from the IObject pointer to the typed one; releasing first keeps two
        // unique_ptrs from deleting the same object.
        object.release();
        return std::unique_ptr<T>(typed);
    }

    // Loads expecting a failure and returns the innermost message.
    std::string LoadFailure(const std::string& path = "object.nfobj")
    {
        // Load's result is discarded, because only the thrown message matters here.
        return Failure([&] { Load(path); }, path);
    }

    // Exceptions are thrown as Debug::Exception pointers, so they are caught by pointer and
    // deleted here; a load that returns normally is recorded as a test failure and gives an empty
    // string, which matches no expected message.
    static std::string Failure(const std::function<void()>& load, const std::string& path)
    {
        try
        {
            load();
        }
        catch (Debug::Exception* thrown)
        {
            std::unique_ptr<Debug::Exception> owned(thrown);
            // The return value is built before owned is destroyed, so Cause still reads a live
            // exception.
            return Cause(thrown);
        }
        ADD_FAILURE() << "loaded " << path;
        return {};
    }

    // All reads and writes in these tests go through this one file manager.
    Core::VirtualFileMan files;
};

// A quad of two triangles in the 56-byte layout.
std::string QuadVertices()
{
    // Four corners at 56 bytes each give 224 bytes: position (x, y, -1), texture coordinates x/2
    // and y/3 so the 2 by 3 quad maps onto 0..1, then nine more fixed floats.
    std::string bytes;
    const float corners[4][2] = {{0, 0}, {2, 0}, {2, 3}, {0, 3}};
    for (const auto& corner : corners)
        bytes += Floats(
            {corner[0], corner[1], -1, corner[0] / 2, corner[1] / 3, 0, 0, 1, 1, 0, 0, 0, 1, 0});
    return bytes;
}

const char* QuadHeader = R"(<Meta Name="quad" Type="GeoModel"/>
<GeoModel Version="1" VertexFormat="XYZUVN9" VertexLength="56" VertexCount="4" IndexLength="16"
 IndexCount="6" DataStart="4">
 <Extents MinX="0" MinY="0" MinZ="-1" MaxX="2" MaxY="3" MaxZ="-1"/>
 <Materials>
  <Material Alternative="2" Face="1" Material="walls/brick"/>
  <Note/>
  <Material Alternative="2" Face="0" Material="walls/stone"/>
  <Material Alternative="2" Face="1" Material="walls/plaster"/>
 </Materials>
</GeoModel>)";

TEST_F(ModelObjectTest, ReadsMeshWithMaterialsAndExtents)
{
    // 4 + 12 + 224 bytes; the vertices follow the indices directly, with no padding between them.
    std::string data = "skip" + Words({0, 1, 2, 0, 2, 3}) + QuadVertices();
    auto model = LoadAs<GeoModel>(QuadHeader, data);
    EXPECT_EQ(Utf8(model->GetName()), "quad");
    EXPECT_EQ(model->GetDeclaration(), &GeoModel::PositionTextureNormal());
    EXPECT_EQ(model->GetStride(), 56u);
    EXPECT_EQ(model->GetIndexCount(), 6u);
    EXPECT_EQ(std::string(model->GetIndices().begin(), model->GetIndices().end()),
              Words({0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(std::string(model->GetVertices().begin(), model->GetVertices().end()),
              QuadVertices());
    EXPECT_EQ(model->GetExtents().maxY, 3.0f);
    EXPECT_EQ(model->GetExtents().minZ, -1.0f);

    // Alternative 2 alone creates 0 and 1 empty; entries sort by start face and a second
    // entry for face 1 replaces the first.
    const auto& alternatives = model->GetAlternatives();
    // The highest Alternative named is 2, so there are three alternatives.
    ASSERT_EQ(alternatives.size(), 3u);
    EXPECT_TRUE(alternatives[0].empty());
    EXPECT_TRUE(alternatives[1].empty());
    ASSERT_EQ(alternatives[2].size(), 2u);
    EXPECT_EQ(alternatives[2][0].startFace, 0u);
    EXPECT_EQ(Utf8(alternatives[2][0].material), "walls/stone");
    EXPECT_EQ(Utf8(alternatives[2][1].material), "walls/plaster");
}

TEST_F(ModelObjectTest, UnknownVertexFormatLoadsBytesWithoutDeclaration)
{
    // XYZRGB has no declaration here, yet the 24-byte stride still lets the one vertex be read as
    // raw bytes.
    auto model = LoadAs<GeoModel>(R"(<Meta Type="GeoModel"/><GeoModel VertexFormat="XYZRGB"
        VertexLength="24" VertexCount="1" IndexLength="16" IndexCount="0" DataStart="0"/>)",
                                  Floats({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(model->GetDeclaration(), nullptr);
    EXPECT_EQ(std::string(model->GetVertices().begin(), model->GetVertices().end()),
              Floats({1, 2, 3, 4, 5, 6}));
}

TEST_F(ModelObjectTest, AnimationFramesPastTheEndGiveTheLastFrame)
{
    // Each frame is seven floats (28 bytes) and each bone has two frames (56 bytes): spine at
    // offset 0 has first floats 1 then 2, and arm at offset 56 has second floats 5 then 6.
    std::string data = Floats({1, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 1}) +
                       Floats({0, 5, 0, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 1});
    // arm is listed before its parent spine, so parent names resolve after every bone has been
    // read; "[none]" gives parent -1.
    auto animation = LoadAs<Animation>(R"(<Meta Type="Animation"/><Animation Version="3">
        <Range Length="2" FramesPerSecond="12.5"/>
        <Bones><Bone Name="arm" Parent="spine" DataStart="56"/>
               <Bone Name="spine" Parent="[none]" DataStart="0"/></Bones></Animation>)",
                                       data);
    EXPECT_EQ(animation->GetLength(), 2u);
    EXPECT_EQ(animation->GetFramesPerSecond(), 12.5f);
    std::int32_t arm = animation->FindBone("arm");
    std::int32_t spine = animation->FindBone("spine");
    ASSERT_GE(arm, 0);
    ASSERT_GE(spine, 0);
    // Bone lookup is case-sensitive: "Arm" does not find "arm".
    EXPECT_EQ(animation->FindBone("Arm"), -1);
    EXPECT_EQ(animation->GetBones()[std::size_t(arm)].parent, spine);
    EXPECT_EQ(animation->GetBones()[std::size_t(spine)].parent, -1);
    EXPECT_EQ(animation->GetFrame(std::uint32_t(spine), 0)[0], 1.0f);
    EXPECT_EQ(animation->GetFrame(std::uint32_t(spine), 1)[0], 2.0f);
    // With Length 2 the last frame is 1, so frame 2 gives frame 1's value 2, and frame 1000 of arm
    // likewise gives frame 1's second float 6.
    EXPECT_EQ(animation->GetFrame(std::uint32_t(spine), 2)[0], 2.0f);
    EXPECT_EQ(animation->GetFrame(std::uint32_t(arm), 1000)[1], 6.0f);
}

TEST_F(ModelObjectTest, HelpersTakeRecordsInDocumentOrder)
{
    // DataStart="2" skips "xx"; each helper is seven floats (28 bytes) taken in the order of the
    // <Helper> elements, with <Other/> skipped and Parent="#" meaning no parent.
    auto helpers =
        LoadAs<Helpers>(R"(<Meta Type="Helpers"/><Helpers Version="1" DataStart="2">
        <Helper Name="muzzle" Parent="barrel"/><Other/><Helper Name="root" Parent="#"/></Helpers>)",
                        "xx" + Floats({1, 2, 3, 0, 0, 0, 1}) + Floats({4, 5, 6, 0, 1, 0, 0}));
    const Helpers::Helper* muzzle = helpers->Find("muzzle");
    const Helpers::Helper* root = helpers->Find("root");
    ASSERT_TRUE(muzzle && root);
    EXPECT_EQ(muzzle->parent, std::optional<std::string>("barrel"));
    EXPECT_FALSE(root->parent.has_value());
    EXPECT_EQ(muzzle->position[2], 3.0f);
    EXPECT_EQ(root->position[0], 4.0f);
    EXPECT_EQ(root->rotation[1], 1.0f);
    EXPECT_EQ(helpers->Find("missing"), nullptr);
}

TEST_F(ModelObjectTest, UnknownTypeGivesNoObject)
{
    WriteObject(R"(<Meta Type="Sound"/>)", "");
    // An unknown Meta Type gives a null object rather than an exception.
    EXPECT_EQ(Load(), nullptr);
}

// Every object kind saved, reloaded and saved again gives the same two files.
TEST_F(ModelObjectTest, SavedObjectsReloadByteForByte)
{
    auto mesh = std::make_unique<GeoModel>();
    mesh->SetName(u"quad");
    mesh->SetIndexFormat(16, 6);
    mesh->SetVertexFormat(&GeoModel::PositionTextureNormal(), 56, 4);
    std::string indices = Words({0, 1, 2, 0, 2, 3}), vertices = QuadVertices();
    std::memcpy(mesh->GetIndices().data(), indices.data(), indices.size());
    std::memcpy(mesh->GetVertices().data(), vertices.data(), vertices.size());
    // Alternative 1 gets a material for face 1 and a "none" for face 0, so the saved header lists
    // both start faces.
    mesh->SetMaterial(1, 1, u"walls/brick");
    mesh->SetMaterial(1, 0, u"none");

    auto rigged = std::make_unique<RiggedModel>();
    rigged->SetName(u"arm");
    // 32-bit indices, so each of the three indices 0, 1, 2 takes four bytes.
    rigged->SetIndexFormat(32, 3);
    rigged->SetVertexFormat(&GeoModel::PositionTexture(), 20, 3);
    for (std::uint32_t index = 0; index < 3; ++index)
        std::memcpy(rigged->GetIndices().data() + index * 4, &index, 4);
    // Fifteen floats are three vertices of the 20-byte layout.
    std::string positions = Floats({0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    std::memcpy(rigged->GetVertices().data(), positions.data(), positions.size());
    rigged->GetBones().resize(2);
    rigged->GetBones()[0].name = "upper";
    rigged->GetBones()[1].name = "lower";
    // A nonzero matrix element, so a matrix that is saved or reloaded wrongly would change the
    // data file.
    rigged->GetBones()[1].bindMatrix[9] = 4.5f;
    rigged->SetTransformationsPerVertex(2);
    // Three vertices with two entries each is six entries, 48 bytes; each vertex's weights add up
    // to 1.
    std::string skin = SkinEntry(0, 1) + SkinEntry(1, 0) + SkinEntry(1, 0.5f) + SkinEntry(0, 0.5f) +
                       SkinEntry(1, 1) + SkinEntry(0, 0);
    std::memcpy(rigged->GetSkinData().data(), skin.data(), skin.size());

    auto animation = std::make_unique<Animation>();
    animation->SetName(u"wave");
    animation->SetFramesPerSecond(24);
    animation->FindOrAddBone("upper");
    // FindOrAddBone returns the bone's index; lower gets upper, index 0, as its parent.
    animation->GetBones()[std::size_t(animation->FindOrAddBone("lower"))].parent = 0;
    animation->SetLength(3);
    // Frame 2 is the last of the three frames that SetLength(3) set just above.
    animation->GetBones()[1].frames[2][0] = 7;

    auto helpers = std::make_unique<Helpers>();
    helpers->SetName(u"points");
    // grip has no parent and tip names grip, so the saved header holds both forms of Parent.
    helpers->AddHelper({"grip", std::nullopt, {1, 2, 3}, {0, 0, 0, 1}});
    helpers->AddHelper({"tip", "grip", {0, 0, 0.25f}, {0, 1, 0, 0}});

    auto shader = std::make_unique<FragmentShader>();
    shader->SetName(u"water");
    shader->GetVersions().push_back({u"high", u"vs1", u"ps1"});
    shader->GetStoredPrograms().push_back({u"vs1", u"VertexShader", {1, 2, 3}});
    shader->GetStoredPrograms().push_back({u"ps1", u"PixelShader", {9, 8}});
    shader->GetSwitches().push_back({u"s", u"Fog", u"vs1", u"ps1"});
    shader->GetComposedShaders().push_back({u"c", u"vs1", u"ps1"});

    struct Case
    {
        const char* name;
        std::unique_ptr<IObject> object;
        std::function<std::unique_ptr<IObject>()> make; // an empty object for targeted loads
    };
    // Only the shader is reloaded into an object made beforehand, through the three-argument
    // LoadObject; the others come from the overload that creates the object from the header.
    Case cases[] = {
        {"mesh", std::move(mesh), nullptr},
        {"rigged", std::move(rigged), nullptr},
        {"animation", std::move(animation), nullptr},
        {"helpers", std::move(helpers), nullptr},
        {"shader", std::move(shader), [] { return std::make_unique<FragmentShader>(); }}};
    for (Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The names become files such as mesh1.nfobj, mesh1.nfdat and mesh2.nfobj.
        std::u16string first = Strings::FromUtf8(std::string(test.name) + "1");
        std::u16string second = Strings::FromUtf8(std::string(test.name) + "2");
        // The first save gets the bare base name and the second one the .nfobj path, and both
        // produce the pair of files read below.
        test.object->Save(files, first);
        std::unique_ptr<IObject> reloaded;
        if (test.make)
        {
            reloaded = test.make();
            LoadObject(files, first + u".nfobj", *reloaded);
        }
        else
            reloaded = LoadObject(files, first + u".nfobj");
        ASSERT_NE(reloaded, nullptr);
        // typeid on the dereferenced objects compares their dynamic types, so a reload that gave
        // another object kind fails here.
        EXPECT_EQ(typeid(*reloaded), typeid(*test.object));
        EXPECT_EQ(reloaded->GetName(), test.object->GetName());
        reloaded->Save(files, second + u".nfobj");
        std::string header = ReadHostFile(std::string(test.name) + "1.nfobj");
        // A second save of the reloaded object must reproduce both files exactly, which shows that
        // loading kept everything saving writes.
        EXPECT_EQ(header, ReadHostFile(std::string(test.name) + "2.nfobj"));
        EXPECT_EQ(ReadHostFile(std::string(test.name) + "1.nfdat"),
                  ReadHostFile(std::string(test.name) + "2.nfdat"));
        // The header carries a Type attribute, which the loader uses to choose the object kind.
        EXPECT_NE(header.find("Type=\""), std::string::npos);
    }
}

TEST_F(ModelObjectTest, SavedMeshRecomputesExtentsAndKeepsMaterialsOfExistingHeader)
{
    // A header another tool wrote: its own element stays, its material for face 1 wins
    // over the one in memory, its "none" does not.
    WriteHostFile("quad.nfobj", R"(<?xml version="1.0"?>
<Data><Tool Setting="x"/><GeoModel><Materials>
        <Material Alternative="0" Face="1" Material="walls/painted"/>
        <Material Alternative="0" Face="0" Material="none"/></Materials></GeoModel></Data>)");
    // The indices stay as SetIndexFormat left them; only the vertices are filled, because the
    // extents are computed from them.
    GeoModel mesh;
    mesh.SetIndexFormat(16, 6);
    mesh.SetVertexFormat(&GeoModel::PositionTextureNormal(), 56, 4);
    std::string vertices = QuadVertices();
    std::memcpy(mesh.GetVertices().data(), vertices.data(), vertices.size());
    mesh.SetMaterial(0, 0, u"walls/stone");
    mesh.SetMaterial(0, 1, u"walls/brick");
    // quad.nfobj already exists, so the save merges with that header instead of writing a new one.
    mesh.Save(files, u"quad");

    auto reloaded = LoadObject(files, u"quad.nfobj");
    auto* model = dynamic_cast<GeoModel*>(reloaded.get());
    ASSERT_NE(model, nullptr);
    // Only alternative 0 is used, in memory and in the existing file.
    ASSERT_EQ(model->GetAlternatives().size(), 1u);
    // The in-memory stone for face 0 wins over the file's "none", and the file's painted for face
    // 1 wins over the in-memory brick.
    EXPECT_EQ(Utf8(model->GetAlternatives()[0][0].material), "walls/stone");
    EXPECT_EQ(Utf8(model->GetAlternatives()[0][1].material), "walls/painted");
    // maxX 2 and minZ -1 come from the quad's corners and its z of -1.
    EXPECT_EQ(model->GetExtents().maxX, 2.0f);
    EXPECT_EQ(model->GetExtents().minZ, -1.0f);
    EXPECT_NE(ReadHostFile("quad.nfobj").find("<Tool Setting=\"x\""), std::string::npos);
}

TEST_F(ModelObjectTest, MissingFilesAndWrongExtension)
{
    WriteHostFile("lonely.nfobj", "<?xml version=\"1.0\"?>\n<Data/>");
    WriteHostFile("upper.NFOBJ", "<?xml version=\"1.0\"?>\n<Data/>");
    WriteHostFile("upper.nfdat", "");
    // The extension is matched case-sensitively: upper.NFOBJ exists, yet it is reported as not
    // found.
    EXPECT_EQ(LoadFailure("upper.NFOBJ"), "Could not find \u00ABupper.NFOBJ\u00BB");
    EXPECT_EQ(LoadFailure("absent.nfobj"), "Could not find \u00ABabsent.nfobj\u00BB");
    // A header without its data file names the missing .nfdat file.
    EXPECT_EQ(LoadFailure("lonely.nfobj"), "Could not find \u00ABlonely.nfdat\u00BB");
}

// Headers whose numbers the data file cannot back fail instead of reading past it.
TEST_F(ModelObjectTest, RejectsHeadersTheDataCannotHold)
{
    // Three 16-bit indices are 6 bytes and three 20-byte vertices are 60, so a complete data file
    // is 66 bytes.
    const std::string mesh =
        R"(<Meta Type="GeoModel"/><GeoModel VertexFormat="XYZUV" VertexLength="20"
        VertexCount="3" IndexLength="16" IndexCount="3" DataStart="0"/>)";
    const std::string triangle = Words({0, 1, 2}) + std::string(60, '\0');
    // The rigged header repeats the mesh, and its DataStart="66" puts the bone matrices right
    // after the 66 mesh bytes.
    auto rig = [&](const std::string& attributes, const std::string& bones)
    {
        return R"(<Meta Type="RiggedModel"/><GeoModel VertexFormat="XYZUV" VertexLength="20"
            VertexCount="3" IndexLength="16" IndexCount="3" DataStart="0"/><RiggedModel BoneCount="2" )" +
               attributes + "><Bones>" + bones + "</Bones></RiggedModel>";
    };
    const std::string bones = R"(<Bone Number="0" Name="a"/><Bone Number="1" Name="b"/>)";
    // 96 bytes of matrices for the two bones, 48 bytes each.
    const std::string matrices(96, '\0');
    // One entry per vertex with TransformationsPerVertex="1"; only the middle entry's bone varies,
    // so skin(2) fails at entry 1 and skin(1) loads.
    auto skin = [](std::uint32_t bone)
    { return SkinEntry(0, 1) + SkinEntry(bone, 1) + SkinEntry(1, 1); };
    struct Case
    {
        const char* name;
        std::string header;
        std::string data;
        std::string message;
    };
    // Each message carries the failing sum: 3 indices need 6 bytes of 4; 6 + 60 = 66 exceeds 65;
    // offset 67 lies past the 66-byte file even for zero bytes; 4 × 4294967295 = 17179869180 is
    // reported without wrapping; 66 + 96 = 162 exceeds 161; 162 + 24 = 186 exceeds 185; 28 + 56 =
    // 84 exceeds 70; the second helper starts at 10 + 28 = 38 and ends at 66, past 60.
    const Case cases[] = {
        {"index data past the end", mesh, Words({0, 1}),
         "Index data (6 bytes at offset 0) lies outside the data file of 4 bytes."},
        {"vertex data past the end", mesh, triangle.substr(0, 65),
         "Vertex data (60 bytes at offset 6) lies outside the data file of 65 bytes."},
        {"offset past the end", R"(<Meta Type="GeoModel"/><GeoModel DataStart="67"/>)", triangle,
         "Index data (0 bytes at offset 67) lies outside the data file of 66 bytes."},
        {"index beyond the vertices", mesh, Words({0, 3, 2}) + std::string(60, '\0'),
         "Index 1 names vertex 3 of 3."},
        {"negative count", R"(<Meta Type="GeoModel"/><GeoModel VertexCount="-1"/>)", "",
         "<GeoModel> \"VertexCount\" is out of range (-1)."},
        {"huge count",
         R"(<Meta Type="GeoModel"/><GeoModel VertexLength="4" VertexCount="4294967295"/>)", "",
         "Vertex data (17179869180 bytes at offset 0) lies outside the data file of 0 bytes."},
        {"stride below the layout",
         R"(<Meta Type="GeoModel"/><GeoModel VertexFormat="XYZUVN9" VertexLength="20"/>)", "",
         "Vertex format \"XYZUVN9\" needs 56 bytes per vertex, the header gives 20."},
        {"odd index length",
         R"(<Meta Type="GeoModel"/><GeoModel IndexLength="8" IndexCount="3" VertexCount="3" VertexLength="20"/>)",
         triangle, "Unsupported index length of 8 bits (16 or 32)."},
        {"start face beyond the faces",
         R"(<Meta Type="GeoModel"/><GeoModel><Materials><Material Alternative="0" Face="1" Material="m"/></Materials></GeoModel>)",
         "", "Material start face 1 is beyond the model's 0 faces."},
        {"bone matrices past the end", rig(R"(DataStart="66")", bones),
         triangle + matrices.substr(1),
         "Bone matrices (96 bytes at offset 66) lies outside the data file of 161 bytes."},
        {"skin data past the end", rig(R"(DataStart="66" TransformationsPerVertex="1")", bones),
         triangle + matrices + std::string(23, '\0'),
         "Skin data (24 bytes at offset 162) lies outside the data file of 185 bytes."},
        {"bone number out of range", rig(R"(DataStart="66")", R"(<Bone Number="2" Name="c"/>)"),
         triangle + matrices, "Bone number 2 is outside the 2 bones."},
        {"skin bone out of range", rig(R"(DataStart="66" TransformationsPerVertex="1")", bones),
         triangle + matrices + skin(2), "Skin entry 1 names bone 2 of 2."},
        {"animation frames past the end",
         R"(<Meta Type="Animation"/><Animation><Range Length="2"/><Bones><Bone Name="a" Parent="[none]" DataStart="28"/></Bones></Animation>)",
         std::string(70, '\0'),
         "Frames of bone \"a\" (56 bytes at offset 28) lies outside the data file of 70 bytes."},
        {"helper records past the end",
         R"(<Meta Type="Helpers"/><Helpers DataStart="10"><Helper Name="a" Parent="#"/><Helper Name="b" Parent="#"/></Helpers>)",
         std::string(60, '\0'),
         "Helper record (28 bytes at offset 38) lies outside the data file of 60 bytes."},
    };
    // Every case reuses object.nfobj, so each write replaces the previous case's files.
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        WriteObject(test.header, test.data);
        EXPECT_EQ(LoadFailure(), test.message);
    }

    // The same rigged header with sound numbers loads.
    WriteObject(rig(R"(DataStart="66" TransformationsPerVertex="1")", bones),
                triangle + matrices + skin(1));
    // 66 mesh bytes, 96 matrix bytes and 24 skin bytes make 186, exactly the file's size.
    auto loaded = Load();
    auto* model = dynamic_cast<RiggedModel*>(loaded.get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetBones()[1].name, "b");
    // Three skin entries of 8 bytes each.
    EXPECT_EQ(model->GetSkinData().size(), 24u);
}

TEST_F(ModelObjectTest, ShaderObjectErrors)
{
    struct Case
    {
        const char* header;
        const char* message;
    };
    // Meta Type is checked first, so a <Shader> node under another type still fails, and a stored
    // program at offset 2 of length 3 ends at 5, past the four bytes of "abcd".
    const Case cases[] = {
        {R"(<Meta Type="GeoModel"/><Shader><Versions/></Shader>)", "Not a shader file!"},
        {R"(<Meta Type="Shader"/>)", "No <Shader> node."},
        {R"(<Meta Type="Shader"/><Shader/>)", "No <Versions> node."},
        {R"(<Meta Type="Shader"/><Shader><Versions/><StoredVersions><Version ID="v" DataStart="2" DataLength="3"/></StoredVersions></Shader>)",
         "Shader program (3 bytes at offset 2) lies outside the data file of 4 bytes."},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.header);
        WriteObject(test.header, "abcd");
        // A new shader for each case, so no failed load leaves state for the next one.
        FragmentShader shader;
        EXPECT_EQ(Failure([&] { LoadObject(files, u"object.nfobj", shader); }, "object.nfobj"),
                  test.message);
    }
    WriteObject(R"(<Meta Type="Shader"/><Shader><Versions/></Shader>)", "");
    // An empty <Versions> loads without error; the failure only comes when a version is chosen.
    FragmentShader empty;
    LoadObject(files, u"object.nfobj", empty);
    ExpectThrows<Debug::Exception>(
        [&] { empty.SelectVersion(u"high"); },
        u"Trying to set a shader version, but no versions are supported.");
}

} // namespace
} // namespace Korvane::Tests
