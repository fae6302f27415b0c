// The resources on the real device: texture sizes from the quality settings and the
// side file, grey images, the default texture's pattern, material blends and failures,
// static and skinned models with their material tables, helper sets, animations and
// shaders.

#include "platform/gpu/Device.h"
#include "platform/gpu/States.h"
#include "platform/gpu/VertexBuffer.h"
#include "platform/graphics/TextureBuffer.h"
#include "platform/graphics/VertexBuffer.h"
#include "tests/toolbox/resources/ResourceTestSupport.h"
#include "toolbox/entities/base/resources/Animation.h"
#include "toolbox/entities/base/resources/DefaultTexture.h"
#include "toolbox/entities/base/resources/Helpers.h"
#include "toolbox/entities/base/resources/Material.h"
#include "toolbox/entities/base/resources/RenderableModel.h"
#include "toolbox/entities/base/resources/RiggedModel.h"
#include "toolbox/entities/base/resources/RiggedModelRef.h"
#include "toolbox/entities/base/resources/Shader.h"
#include "toolbox/entities/base/resources/Texture.h"
#include "toolbox/entities/interfaces/IAnimationFrame.h"
#include "toolbox/models/Animation.h"
#include "toolbox/models/FragmentShader.h"
#include "toolbox/models/GeoModel.h"
#include "toolbox/models/Helpers.h"
#include "toolbox/models/RiggedModel.h"

#include <cstring>

namespace Korvane::Tests
{
namespace
{

namespace Base = Toolbox::Entities::Base;
namespace Models = Toolbox::Models;
using Graphical::TextureBuffer;

// Texel (x, y) of a level of a texture, read back from its CPU copy.
std::uint32_t Texel(TextureBuffer& texture, std::uint32_t level, std::uint32_t x, std::uint32_t y)
{
    // Row y starts pitch bytes after row y - 1, and pitch can exceed width × 4, so the offset is y
    // × pitch + x × 4; the four bytes are read as one host-order value.
    GPU::LockedRectangle locked = texture.Lock(level, 0, 0, 0, 0);
    std::uint32_t value = 0;
    std::memcpy(&value, static_cast<const std::uint8_t*>(locked.bits) + std::size_t(y) * std::size_t(locked.pitch) + x * 4,
                4);
    texture.Unlock(level);
    return value;
}

// A colour after `halvings` rounds of 2 × 2 averaging of equal texels (each value is
// divided by 4 before the four are summed).
std::uint32_t Averaged(std::uint32_t colour, std::uint32_t halvings)
{
    // Each byte, alpha included, becomes value / 4 × 4, the integer sum of four quarters; 0xFF
    // turns into 0xFC on the first round and stays 0xFC, while 0x80 stays 0x80, so 0xFFFF0000
    // after one round is 0xFCFC0000.
    for (std::uint32_t round = 0; round < halvings; ++round)
    {
        std::uint32_t next = 0;
        for (int shift = 0; shift < 32; shift += 8)
            next |= (((colour >> shift) & 0xFFu) / 4 * 4) << shift;
        colour = next;
    }
    return colour;
}

// Adds writers of model objects and of a brick material to the scratch-folder fixture.
class GpuResourceTest : public ResourceManTest
{
protected:
    // Saves a model object; a failure is reported with its message.
    void Save(const Models::IObject& object, std::u16string_view path)
    {
        std::filesystem::create_directories(std::filesystem::path(Strings::ToUtf8(path)).parent_path());
        try
        {
            // Model code throws exceptions by pointer, so the caught one is deleted once its
            // description is recorded, and the test carries on.
            object.Save(*files, path);
        }
        catch (Debug::Exception* error)
        {
            ADD_FAILURE() << Strings::ToUtf8(error->Describe());
            delete error;
        }
    }

    // A quad of two triangles in the 20-byte layout. Alternative 0 draws both faces with
    // `first`; alternative 1 draws face 0 with `first` and face 1 with `second`.
    void WriteQuad(std::u16string_view path, std::u16string_view first, std::u16string_view second)
    {
        Models::GeoModel quad;
        quad.SetName(u"quad");
        // Six 16-bit indices make face 0 from vertices 0, 1, 2 and face 1 from vertices 0, 2, 3.
        quad.SetIndexFormat(16, 6);
        quad.SetVertexFormat(&Models::GeoModel::PositionTexture(), 20, 4);
        const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        std::memcpy(quad.GetIndices().data(), indices, sizeof(indices));
        // Five floats per vertex, position then texture coordinate, giving corners (-1, -1), (-1,
        // 1), (1, 1) and (1, -1) at depth 0.5.
        const float vertices[] = {-1, -1, 0.5f, 0, 1, -1, 1, 0.5f, 0, 0, 1, 1, 0.5f, 1, 0, 1, -1, 0.5f, 1, 1};
        std::memcpy(quad.GetVertices().data(), vertices, sizeof(vertices));
        // SetMaterial takes the alternative, the face and a material name, which the loaded model
        // looks up in its own folder; alternative 1 differs from 0 only at face 1.
        quad.SetMaterial(0, 0, first);
        quad.SetMaterial(1, 0, first);
        quad.SetMaterial(1, 1, second);
        quad.Save(*files, path);
    }

    // A rigged triangle with two bones and T skin entries per vertex.
    void WriteRigged(std::u16string_view path, std::int32_t perVertex)
    {
        Models::RiggedModel model;
        model.SetName(u"arm");
        model.SetIndexFormat(16, 3);
        model.SetVertexFormat(&Models::GeoModel::PositionTexture(), 20, 3);
        const std::uint16_t indices[] = {0, 1, 2};
        std::memcpy(model.GetIndices().data(), indices, sizeof(indices));
        for (std::uint32_t vertex = 0; vertex < 3; ++vertex) // at (vertex, 0, 0)
        {
            float x = float(vertex);
            std::memcpy(model.GetVertices().data() + vertex * 20, &x, 4);
        }
        model.GetBones().resize(2);
        model.GetBones()[0].name = "upper";
        model.GetBones()[1].name = "lower";
        model.SetTransformationsPerVertex(perVertex);
        // Skin entries are 8 bytes, a bone index then a weight, perVertex of them per vertex; the
        // first entry of each vertex weighs 1, the rest 0, and all name bone 0, upper. With
        // perVertex 4 there are 12 entries, and entries 0, 4 and 8 carry the weight.
        for (std::size_t entry = 0; entry < model.GetSkinData().size() / 8; ++entry)
        {
            std::uint32_t bone = 0;
            float weight = entry % std::size_t(perVertex) == 0 ? 1.0f : 0.0f;
            std::memcpy(model.GetSkinData().data() + entry * 8, &bone, 4);
            std::memcpy(model.GetSkinData().data() + entry * 8 + 4, &weight, 4);
        }
        model.SetMaterial(0, 0, u"skin");
        model.Save(*files, path);
    }

    void WriteBrickMaterial(const std::string& folder, const std::string& name)
    {
        // One uniform colour, so any level or sample of the albedo reads 0xFF804020.
        WritePng(folder + "/brick.png", 4, 4, 32, [](unsigned, unsigned) { return 0xFF804020u; });
        // The albedo path is relative to the material's own folder.
        WriteXml(folder + "/" + name + ".nfmat", R"(<M><Textures albedo="brick.png"/></M>)");
    }
};

// A pose for skinning: named bones with their matrices.
struct Pose : Toolbox::Entities::Interfaces::IAnimationFrame
{
    struct Bone
    {
        std::string name;
        Matrix matrix;
    };
    std::vector<Bone> bones;

    const Matrix& GetBoneMatrix(std::int32_t bone) const override { return bones[std::size_t(bone)].matrix; }
    std::int32_t GetBoneParent(std::int32_t) const override { return -1; }
    const std::string& GetBoneName(std::int32_t bone) const override { return bones[std::size_t(bone)].name; }
    std::int32_t GetBoneCount() const override { return std::int32_t(bones.size()); }
};

// The position of a vertex in an instance's skinned buffer.
std::array<float, 3> Position(Base::RiggedModelRef& instance, std::uint32_t vertex)
{
    std::array<float, 3> position{};
    // Reads the 12 position bytes at the start of the vertex's 20-byte record in the device
    // buffer's contents.
    std::memcpy(position.data(), instance.GetVertexBuffer()->GetDeviceObject()->Contents() + vertex * 20, 12);
    return position;
}

// One row of the size table: the manager's bias and minimum, the side file's XML, and the expected
// size and level count of tex/wide.png.
struct SizeCase
{
    const char* name;
    std::int32_t bias;
    std::int32_t minimum;
    const char* info; // the ".info" side file, or null
    std::uint32_t width, height, levels;
};

TEST_F(GpuResourceTest, TextureSizesFollowBiasBonusMinimumAndMipLimit)
{
    // Red and blue meet at x = 512, a power of two, so 2 × 2 averaging never mixes the halves on
    // any level this test reads.
    WritePng("tex/wide.png", 1024, 512, 32, [](unsigned x, unsigned) { return x < 512 ? 0xFFFF0000u : 0xFF0000FFu; });
    WritePng("tex/small.png", 128, 128, 32, [](unsigned, unsigned) { return 0xFF00FF00u; });
    // In the second case the side file limits the chain to 2 levels at full size; in the third the
    // halving comes from SizeBonus instead of the bias; in the fourth, bias -1 and bonus -1 halve
    // twice to 256 × 128, and with minimum 32 the chain is 256 × 128, 128 × 64, 64 × 32.
    const SizeCase cases[] = {
        // 512 × 256 first, then 256 × 128 and 128 × 64: the smaller side has reached 64.
        {"bias -1, minimum 64", -1, 64, nullptr, 512, 256, 3},
        {"mip limit 2", 0, 64, R"(<I><Scaling MipMaps="2"/></I>)", 1024, 512, 2},
        {"own bonus -1", 0, 64, R"(<I><Scaling SizeBonus="-1" MipMaps="-1"/></I>)", 512, 256, 3},
        {"bias and bonus add", -1, 32, R"(<I><Scaling SizeBonus="-1"/></I>)", 256, 128, 3},
    };
    for (const SizeCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Removes the previous case's side file, so a case without info reads none.
        std::filesystem::remove("tex/wide.png.info");
        if (test.info)
            WriteXml("tex/wide.png.info", test.info);
        resources->SetTextureSize(test.bias, test.minimum);
        Base::Texture* texture = resources->GetTexture(u"tex/wide.png", false);
        ASSERT_TRUE(LoadedOrFailed(texture));
        ASSERT_TRUE(texture->IsLoaded()) << Message(texture->GetError());
        const Graphical::TextureDescription& description = texture->GetBuffer()->GetDescription();
        EXPECT_EQ(description.width, test.width);
        EXPECT_EQ(description.height, test.height);
        EXPECT_EQ(description.levels, test.levels);
        // Level 0 is the image halved as often as the size was; the left half stays red
        // and the right half blue on every level.
        std::uint32_t skipped = 0;
        // Counts the halvings from 1024 to the loaded width: 0 for 1024, 1 for 512, 2 for 256.
        while ((1024u >> skipped) > test.width)
            ++skipped;
        // Texel's locks happen inside this DeviceUse scope.
        Graphical::DeviceUse use(*manager);
        TextureBuffer& buffer = *texture->GetBuffer();
        EXPECT_EQ(Texel(buffer, 0, 0, 0), Averaged(0xFFFF0000u, skipped));
        EXPECT_EQ(Texel(buffer, 0, test.width - 1, test.height - 1), Averaged(0xFF0000FFu, skipped));
        std::uint32_t last = test.levels - 1;
        // On the last level, column (width >> last) / 2 - 1 is the last red texel and the next
        // column the first blue; in the first case last = 2 and 512 >> 2 = 128, so columns 63 and
        // 64, each averaged 1 + 2 = 3 times.
        EXPECT_EQ(Texel(buffer, last, (test.width >> last) / 2 - 1, 0), Averaged(0xFFFF0000u, skipped + last));
        EXPECT_EQ(Texel(buffer, last, (test.width >> last) / 2, 0), Averaged(0xFF0000FFu, skipped + last));
        // Releasing the texture and waiting for the manager to empty means the next case's request
        // builds a new texture under its own settings instead of finding this one still held.
        texture->Release();
        ASSERT_TRUE(Frames([&] { return resources->IsEmpty(); }));
    }

    // Never below the minimum: 128 >> 3 = 16 is doubled back up to 64.
    resources->SetTextureSize(-3, 64);
    Base::Texture* small = resources->GetTexture(u"tex/small.png", false);
    ASSERT_TRUE(LoadedOrFailed(small));
    EXPECT_EQ(small->GetBuffer()->GetDescription().width, 64u);
    // At 64 the side is already at the minimum, so no smaller level follows.
    EXPECT_EQ(small->GetBuffer()->GetDescription().levels, 1u);
    small->Release();
}

TEST_F(GpuResourceTest, GreyImagesBecomeGreyOpaqueTexels)
{
    // Each grey value is 0x40 + x + 8y, distinct per texel; texel (3, 1) is 0x40 + 3 + 8 = 0x4B.
    WritePng("tex/grey.png", 4, 2, 8, [](unsigned x, unsigned y) { return 0x40u + x + 8 * y; });
    Base::Texture* texture = resources->GetTexture(u"tex/grey.png", false);
    ASSERT_TRUE(LoadedOrFailed(texture));
    ASSERT_TRUE(texture->IsLoaded()) << Message(texture->GetError());
    Graphical::DeviceUse use(*manager);
    // The grey byte fills red, green and blue, and alpha is 0xFF.
    EXPECT_EQ(Texel(*texture->GetBuffer(), 0, 0, 0), 0xFF404040u);
    EXPECT_EQ(Texel(*texture->GetBuffer(), 0, 3, 1), 0xFF4B4B4Bu);
    texture->Release();
}

TEST_F(GpuResourceTest, TheDefaultTextureHasNineLevelsOfLinesEvery16Texels)
{
    Base::DefaultTexture* texture = resources->GetDefaultTexture();
    const Graphical::TextureDescription& description = texture->GetDescription();
    EXPECT_EQ(description.width, 512u);
    EXPECT_EQ(description.height, 512u);
    // Nine levels run from 512 down to 2, since 512 >> 8 = 2.
    EXPECT_EQ(description.levels, 9u);
    Graphical::DeviceUse use(*manager);
    // The same coordinates must give the same colours on levels 0 and 2, so each level carries its
    // own 16-texel pattern: lines at x or y of 0, 32 and 48, and light and dark cells alternating,
    // as (5, 5), (20, 5) and (20, 20) show.
    for (std::uint32_t level : {0u, 2u})
    {
        SCOPED_TRACE(level);
        EXPECT_EQ(Texel(*texture, level, 0, 7), Base::DefaultTexture::LineColour);
        EXPECT_EQ(Texel(*texture, level, 32, 5), Base::DefaultTexture::LineColour);
        EXPECT_EQ(Texel(*texture, level, 7, 48), Base::DefaultTexture::LineColour);
        EXPECT_EQ(Texel(*texture, level, 5, 5), Base::DefaultTexture::LightColour);
        EXPECT_EQ(Texel(*texture, level, 20, 5), Base::DefaultTexture::DarkColour);
        EXPECT_EQ(Texel(*texture, level, 20, 20), Base::DefaultTexture::LightColour);
    }
    EXPECT_EQ(Texel(*texture, 8, 0, 0) >> 24, 0xFFu); // the 2 × 2 level is opaque too
}

TEST_F(GpuResourceTest, MaterialBindSetsTheBlendOfItsModeFromItsOwnFileAndImport)
{
    WritePng("mats/glass.png", 4, 4, 32, [](unsigned, unsigned) { return 0x80FFFFFFu; });
    // glass imports shared/add, which resolves to mats/shared/add; the import sets the additive
    // mode and transparent false, while glass sets transparent true itself.
    WriteXml("mats/glass.nfmat", R"(<M><Import><File path="shared/add"/></Import>
        <Shading transparent="true"/><Textures albedo="glass.png"/></M>)");
    WriteXml("mats/shared/add.nfmat", R"(<M><Shading transparent="false" mode="additive"/></M>)");
    WriteXml("mats/stone.nfmat", R"(<M><Textures albedo="glass.png"/></M>)");
    Base::Material* glass = resources->GetMaterial(u"mats/glass", false);
    Base::Material* stone = resources->GetMaterial(u"mats/stone", false);
    ASSERT_TRUE(LoadedOrFailed(glass) && LoadedOrFailed(stone));
    ASSERT_TRUE(glass->IsLoaded()) << Message(glass->GetError());
    EXPECT_EQ(glass->GetAlbedo(), stone->GetAlbedo()); // one texture for both

    GPU::Device* device = manager->GetDevice();
    glass->Bind(nullptr);
    // Blending is on with source alpha and one, so transparent comes from glass's own file and the
    // additive mode from the import.
    EXPECT_EQ(device->GetRenderState(GPU::RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(device->GetRenderState(GPU::RenderState::SourceBlend), std::uint32_t(GPU::BlendFactor::SourceAlpha));
    EXPECT_EQ(device->GetRenderState(GPU::RenderState::DestinationBlend), std::uint32_t(GPU::BlendFactor::One));
    EXPECT_EQ(device->GetSamplerState(0, GPU::SamplerState::MinFilter), std::uint32_t(GPU::TextureFilter::Anisotropic));
    stone->Bind(nullptr);
    // stone sets no shading, so its bind turns blending off again after glass.
    EXPECT_EQ(device->GetRenderState(GPU::RenderState::AlphaBlendEnable), 0u);

    // Filters set on the manager apply at the next bind.
    resources->SetTextureFilter(2, 3, 0);
    // The filters set on the manager show up in the sampler states only through this Bind.
    stone->Bind(nullptr);
    EXPECT_EQ(device->GetSamplerState(0, GPU::SamplerState::MinFilter), std::uint32_t(GPU::TextureFilter::Point));
    EXPECT_EQ(device->GetSamplerState(0, GPU::SamplerState::MagFilter), std::uint32_t(GPU::TextureFilter::Linear));

    glass->Release();
    stone->Release();
}

TEST_F(GpuResourceTest, MissingFilesAndMaterialsWithoutTexturesFailTheirModels)
{
    // plain has no albedo and lost names a file that does not exist; the quad uses plain on both
    // faces of alternative 0 and lost on face 1 of alternative 1.
    WriteXml("models/plain.nfmat", R"(<M><Shading transparent="true"/></M>)");
    WriteXml("models/lost.nfmat", R"(<M><Textures albedo="nowhere.png"/></M>)");
    WriteQuad(u"models/quad", u"plain", u"lost");

    Base::RenderableModel* model = resources->GetRenderableModel(u"models/quad.nfobj", false);
    ASSERT_TRUE(LoadedOrFailed(model));
    EXPECT_TRUE(model->HasFailed());
    // The model's error is plain's, with the material's path resolved in the model's folder.
    EXPECT_EQ(Message(model->GetError()), "Material \u00ABmodels/plain\u00BB has no albedo.");

    Base::Material* lost = resources->GetMaterial(u"models/lost", false);
    ASSERT_TRUE(LoadedOrFailed(lost));
    EXPECT_TRUE(lost->HasFailed());
    // The missing albedo is looked up in the material's folder, hence models/nowhere.png.
    EXPECT_EQ(Message(lost->GetError()),
              "File \u00ABmodels/nowhere.png\u00BB was not found for loading of material.");
    // After these failures the manager reports a failed resource.
    EXPECT_NE(resources->GetFailedResource(), nullptr);

    // Failed resources never keep the manager from emptying.
    model->Release();
    lost->Release();
}

TEST_F(GpuResourceTest, AModelDrawsItsSelectedAlternativeWithItsMaterials)
{
    WriteBrickMaterial("models", "brick");
    WritePng("models/glass.png", 4, 4, 32, [](unsigned, unsigned) { return 0x80FFFFFFu; });
    WriteXml("models/glass.nfmat", R"(<M><Shading transparent="true"/><Textures albedo="glass.png"/></M>)");
    WriteQuad(u"models/quad", u"brick", u"glass");

    Base::RenderableModel* model = resources->GetRenderableModel(u"models/quad.nfobj", false);
    ASSERT_TRUE(LoadedOrFailed(model));
    ASSERT_TRUE(model->IsLoaded()) << Message(model->GetError());
    EXPECT_EQ(model->GetStride(), 20u);
    EXPECT_EQ(model->GetVertexCount(), 4u);
    // brick and glass each bring their own albedo texture, and the model holds both materials.
    EXPECT_EQ(resources->GetResourceCount(), 5); // model, two materials, two textures

    // The table is indexed by alternative, each entry giving a start face, a face count and a
    // material; alternative 0 merges both brick faces into one entry, while alternative 1 splits
    // at face 1.
    auto table = model->GetMaterialTable();
    ASSERT_EQ(table.size(), 2u);
    ASSERT_EQ(table[0].size(), 1u);
    EXPECT_EQ(table[0][0].faceCount, 2u);
    ASSERT_EQ(table[1].size(), 2u);
    EXPECT_EQ(table[1][1].startFace, 1u);
    EXPECT_EQ(table[1][1].faceCount, 1u);
    EXPECT_EQ(table[1][1].material->GetPath(), u"models/glass");

    // Transparency follows the selected alternative only: 0 uses brick alone, 1 adds glass.
    EXPECT_FALSE(model->HasTransparentMaterial());
    model->SelectAlternative(1);
    EXPECT_TRUE(model->HasTransparentMaterial());
    model->SelectAlternative(7); // names no alternative: nothing is drawn
    EXPECT_FALSE(model->HasTransparentMaterial());
    model->SelectAlternative(0);

    // The quad covers the whole target with the brick colour.
    GPU::Device* device = manager->GetDevice();
    {
        Graphical::DeviceUse use(*manager);
        // Clears to opaque black and the far depth, so any corner the quad missed would fail the
        // colour check.
        manager->Clear(Graphical::ClearFlags::Target | Graphical::ClearFlags::Depth, 0xFF000000u, 1.0f);
        ASSERT_EQ(device->BeginScene(), GPU::Result::Ok);
        // With lighting off, the corners are expected to hold the brick texel colour exactly.
        manager->SetState(Graphical::ClientState::Lighting, 0);
        model->SetTwoSided(true);
        model->Render(nullptr);
        // Two-sided rendering leaves culling off on the device.
        EXPECT_EQ(device->GetRenderState(GPU::RenderState::CullMode), std::uint32_t(GPU::CullMode::None));
        ASSERT_EQ(device->EndScene(), GPU::Result::Ok);
        GPU::Image image;
        ASSERT_EQ(device->ReadBackBuffer(image), GPU::Result::Ok);
        for (std::uint32_t corner : {0u, 1u, 2u, 3u})
        {
            // Samples one pixel in from each edge: x is 1 or width - 2, y likewise, for corners 0
            // to 3.
            std::uint32_t x = corner % 2 ? image.width - 2 : 1, y = corner / 2 ? image.height - 2 : 1;
            // Alpha is masked off; only the colour must be brick.
            EXPECT_EQ(image.Pixel(x, y) & 0xFFFFFFu, 0x804020u) << x << ", " << y;
        }
    }
    model->Release();
}

TEST_F(GpuResourceTest, ObjectsOfAnotherKindFailTheirResource)
{
    Models::Helpers points;
    // tip names grip as its parent, which the helpers resource keeps after loading.
    points.AddHelper({"grip", std::nullopt, {1, 2, 3}, {0, 0, 0, 1}});
    points.AddHelper({"tip", "grip", {0, 0, 0.25f}, {0, 1, 0, 0}});
    Save(points, u"props/points");
    WriteQuad(u"props/quad", u"none", u"none");

    // A helper set asked for as a renderable model, and a static quad asked for as a rigged model,
    // each fail with a message naming the kind; the same helper file loads as helpers.
    Base::RenderableModel* model = resources->GetRenderableModel(u"props/points.nfobj", false);
    Base::RiggedModel* rigged = resources->GetRiggedModel(u"props/quad.nfobj", false);
    Base::Helpers* helpers = resources->GetHelpers(u"props/points.nfobj", false);
    ASSERT_TRUE(LoadedOrFailed(model) && LoadedOrFailed(rigged) && LoadedOrFailed(helpers));
    EXPECT_EQ(Message(model->GetError()), "Cannot load Renderable Model: \u00ABprops/points.nfobj\u00BB");
    EXPECT_EQ(Message(rigged->GetError()), "Cannot load Rigged Model: \u00ABprops/quad.nfobj\u00BB");
    ASSERT_TRUE(helpers->IsLoaded()) << Message(helpers->GetError());
    ASSERT_NE(helpers->GetObject()->Find("tip"), nullptr);
    EXPECT_EQ(helpers->GetObject()->Find("tip")->parent, "grip");
    for (Base::IResource* resource : {static_cast<Base::IResource*>(model), static_cast<Base::IResource*>(rigged),
                                      static_cast<Base::IResource*>(helpers)})
        resource->Release();
}

TEST_F(GpuResourceTest, EachInstanceOfARiggedModelHasItsOwnBufferOverTheSharedModel)
{
    WriteBrickMaterial("chars", "skin");
    WriteRigged(u"chars/arm", 4);
    Base::RiggedModelRef* first = resources->GetRiggedModelRef(u"chars/arm.nfobj", false);
    // CreateInstance makes a second instance over the same shared model, so the shared model's
    // reference count reaches 2.
    Base::RiggedModelRef* second = first->GetModel()->CreateInstance(false);
    ASSERT_NE(first, second);
    ASSERT_EQ(first->GetModel(), second->GetModel());
    Base::RiggedModel* shared = first->GetModel();
    EXPECT_EQ(shared->GetRefCount(), 2);
    ASSERT_TRUE(LoadedOrFailed(first) && LoadedOrFailed(second));
    ASSERT_TRUE(first->IsLoaded()) << Message(first->GetError());
    ASSERT_TRUE(second->IsLoaded()) << Message(second->GetError());
    EXPECT_NE(first->GetVertexBuffer(), second->GetVertexBuffer());
    EXPECT_EQ(first->GetVertexBuffer()->GetSize(), shared->GetVertexBytes());
    // 60 bytes are 3 vertices of 20 bytes, and each instance's buffer has that size.
    EXPECT_EQ(shared->GetVertexBytes(), 60u);

    // Skinning writes the instance's own buffer; a pose without the model's bones
    // leaves the identity. The last pose bone of a name wins.
    Pose pose;
    // Matrices are 12 floats whose last three translate: both bones are named upper, and the
    // second one's (0, 2, 0) moves vertex 2, weighted fully on upper, from (2, 0, 0) to (2, 2, 0)
    // rather than (2, 9, 0).
    pose.bones = {{"upper", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 9, 0}}, {"upper", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0}}};
    first->Skin(pose);
    // An empty pose leaves the second instance at rest, and skinning the first never touches the
    // second's buffer.
    second->Skin(Pose{});
    EXPECT_EQ(Position(*first, 2), (std::array<float, 3>{2, 2, 0}));
    EXPECT_EQ(Position(*second, 2), (std::array<float, 3>{2, 0, 0}));
    first->Skin({{"lower", {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 5, 5}}}); // a bone no vertex uses
    // Vertex 1 stays at (1, 0, 0): every skin entry names bone 0, and this pose has no upper.
    EXPECT_EQ(Position(*first, 1), (std::array<float, 3>{1, 0, 0}));

    first->Release();
    // Once the first instance is gone, it has given its reference back.
    EXPECT_TRUE(Frames([&] { return shared->GetRefCount() == 1; }));
    EXPECT_TRUE(second->IsLoaded());
    second->Release();
}

TEST_F(GpuResourceTest, RiggedModelsWithOtherThanFourSkinEntriesAreRefused)
{
    WriteBrickMaterial("chars", "skin");
    // Two skin entries per vertex instead of four.
    WriteRigged(u"chars/two", 2);
    Base::RiggedModelRef* instance = resources->GetRiggedModelRef(u"chars/two.nfobj", false);
    ASSERT_TRUE(LoadedOrFailed(instance));
    EXPECT_TRUE(instance->HasFailed());
    // The failure reaches both the instance and its shared model, and the instance's message names
    // the model's path.
    EXPECT_TRUE(instance->GetModel()->HasFailed());
    EXPECT_NE(Message(instance->GetError()).find("Rigged Model \u00ABchars/two.nfobj\u00BB failed to load"),
              std::string::npos);
    instance->Release();
}

TEST_F(GpuResourceTest, AnimationsAnswerFromTheirObjectAndRefuseEmptyOnes)
{
    Models::Animation wave;
    wave.SetFramesPerSecond(24);
    wave.FindOrAddBone("upper");
    // lower gets parent 0, the index of upper.
    wave.GetBones()[std::size_t(wave.FindOrAddBone("lower"))].parent = 0;
    wave.SetLength(3);
    // Bone 1, lower, gets 7 as the first value of frame 2, the last of 3 frames.
    wave.GetBones()[1].frames[2][0] = 7;
    Save(wave, u"anims/wave");
    Models::Animation still;
    still.SetFramesPerSecond(24);
    still.FindOrAddBone("upper");
    // still has a rate but no length, so it has no frames.
    Save(still, u"anims/still");
    Models::Animation frozen;
    // frozen has frames, but its rate is never set.
    frozen.FindOrAddBone("upper");
    frozen.SetLength(2);
    Save(frozen, u"anims/frozen");

    Base::Animation* animation = resources->GetAnimation(u"anims/wave.nfobj", false);
    Base::Animation* empty = resources->GetAnimation(u"anims/still.nfobj", false);
    Base::Animation* noRate = resources->GetAnimation(u"anims/frozen.nfobj", false);
    ASSERT_TRUE(LoadedOrFailed(animation) && LoadedOrFailed(empty) && LoadedOrFailed(noRate));
    ASSERT_TRUE(animation->IsLoaded()) << Message(animation->GetError());
    EXPECT_EQ(animation->GetFrameCount(), 3);
    // 3 frames at 24 per second last 0.125 seconds.
    EXPECT_FLOAT_EQ(animation->GetDuration(), 3.0f / 24.0f);
    EXPECT_EQ(animation->FindBone("lower"), 1);
    // Bone lookup is case-sensitive.
    EXPECT_EQ(animation->FindBone("Lower"), -1);
    ASSERT_NE(animation->GetBoneParentName(1), nullptr);
    EXPECT_EQ(*animation->GetBoneParentName(1), "upper");
    EXPECT_EQ(animation->GetBoneParentName(0), nullptr);
    // Frame 9 of a 3-frame animation reads frame 2, where the 7 was written.
    EXPECT_EQ(animation->GetFrame(1, 9)[0], 7.0f); // past the end: the last frame
    EXPECT_EQ(Message(empty->GetError()), "Animation \u00ABanims/still.nfobj\u00BB has no frames.");
    EXPECT_EQ(Message(noRate->GetError()), "Animation \u00ABanims/frozen.nfobj\u00BB has no frame rate above 0.");
    for (Base::Animation* resource : {animation, empty, noRate})
        resource->Release();
}

TEST_F(GpuResourceTest, ShadersFailTheirResourceWithAPlainMessage)
{
    Models::FragmentShader water;
    water.GetVersions().push_back({u"high", u"vs1", u"ps1"});
    // One version naming one stored vertex program, enough for the object to save; the resource
    // still refuses it.
    water.GetStoredPrograms().push_back({u"vs1", u"VertexShader", {1, 2, 3}});
    Save(water, u"fx/water");

    Base::Shader* shader = resources->GetShader(u"fx/water", false);
    // fx/lava was never written, and its message shows the path with .nfobj appended.
    Base::Shader* missing = resources->GetShader(u"fx/lava", false);
    ASSERT_TRUE(LoadedOrFailed(shader) && LoadedOrFailed(missing));
    EXPECT_EQ(Message(shader->GetError()),
              "Shader \u00ABfx/water\u00BB cannot be used: run-time shaders are not supported.");
    EXPECT_EQ(Message(missing->GetError()), "File \u00ABfx/lava.nfobj\u00BB was not found for loading of material.");
    // A failed shader keeps no object.
    EXPECT_EQ(shader->GetObject(), nullptr);
    shader->Release();
    missing->Release();
}

} // namespace
} // namespace Korvane::Tests
