// The glass on a real device: each content model drawn in the passes its "side" gives
// (from inside: back faces; from outside: front faces), read back from the picture;
// hiding and showing contents by id, and an id that names none reported once.

#include "core/collections/KeyValues.h"
#include "game/entities/Glass.h"
#include "platform/gpu/Device.h"
#include "tests/game/entities/GameSceneSupport.h"
#include "tests/toolbox/resources/ResourceTestSupport.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/models/GeoModel.h"

#include <cstring>
#include <memory>

namespace Korvane::Tests
{
namespace
{

using Corvel::Worlds::Glass;
namespace Models = Toolbox::Models;

// The clear colour of every Draw; tests compare only its low 24 bits with the centre pixel.
constexpr std::uint32_t Background = 0xFF0000FFu;

// Each test loads the models written in SetUp and draws them on the manager's device.
class GlassTest : public ResourceManTest
{
protected:
    // A quad over the whole view at depth 0.5; `front` winds it the way the default
    // culling keeps.
    void WriteQuad(const std::u16string& path, bool front)
    {
        Models::GeoModel quad;
        quad.SetName(u"quad");
        // Two triangles of 16-bit indices, six in all.
        quad.SetIndexFormat(16, 6);
        // Four vertices; the 20 floats below are five per vertex (x, y, z and two texture
        // coordinates), and 20 is those five floats in bytes.
        quad.SetVertexFormat(&Models::GeoModel::PositionTexture(), 20, 4);
        const std::uint16_t frontIndices[] = {0, 1, 2, 0, 2, 3};
        // Each back triangle lists the front one's last two corners swapped, reversing its
        // winding.
        const std::uint16_t backIndices[] = {0, 2, 1, 0, 3, 2};
        // Both index arrays hold six entries, so the size of frontIndices fits either.
        std::memcpy(quad.GetIndices().data(), front ? frontIndices : backIndices,
                    sizeof(frontIndices));
        // Corners at ±1 with identity transforms cover the whole view, so the centre pixel lies
        // inside the quad.
        const float vertices[] = {-1, -1, 0.5f, 0, 1, -1, 1,  0.5f, 0, 0,
                                  1,  1,  0.5f, 1, 0, 1,  -1, 0.5f, 1, 1};
        std::memcpy(quad.GetVertices().data(), vertices, sizeof(vertices));
        quad.SetMaterial(0, 0, u"wine");
        quad.Save(*files, path);
    }

    void SetUp() override
    {
        ResourceManTest::SetUp();
        // A 4 × 4 texture of one colour for the wine material, so the quad looks the same at the
        // centre wherever it is sampled.
        WritePng("models/wine.png", 4, 4, 32, [](unsigned, unsigned) { return 0xFFC00020u; });
        WriteXml("models/wine.nfmat", R"(<M><Textures albedo="wine.png"/></M>)");
        WriteQuad(u"models/front", true);
        WriteQuad(u"models/back", false);
    }

    // The centre pixel after drawing the glass alone.
    std::uint32_t Draw(Glass& glass)
    {
        // Clears, draws the glass alone with identity transforms and reads the picture back.
        GPU::Device* device = manager->GetDevice();
        GPU::Image picture;
        {
            // The device use and the mutex are held only inside this block, so both are released
            // before the pixel is read.
            Graphical::DeviceUse use(*manager);
            std::lock_guard<GPU::DeviceMutex> hold(device->Mutex());
            // Depth is cleared to 1.0, farther than the quad's 0.5, so depth never hides the quad.
            manager->Clear(Graphical::ClearFlags::Target | Graphical::ClearFlags::Depth, Background,
                           1.0f);
            EXPECT_EQ(device->BeginScene(), GPU::Result::Ok);
            device->SetTransform(GPU::TransformType::World, GPU::Matrix::Identity());
            device->SetTransform(GPU::TransformType::View, GPU::Matrix::Identity());
            device->SetTransform(GPU::TransformType::Projection, GPU::Matrix::Identity());
            Toolbox::Entities::Base::RenderContext context(device);
            // Only the glass is rendered, so a changed centre pixel comes from its contents.
            glass.Render(&context);
            EXPECT_EQ(device->EndScene(), GPU::Result::Ok);
            EXPECT_EQ(device->ReadBackBuffer(picture), GPU::Result::Ok);
        }
        // Masked to the low 24 bits to match Background compared the same way.
        return picture.Pixel(picture.width / 2, picture.height / 2) & 0x00FFFFFFu;
    }
};

TEST_F(GlassTest, ContentsAreDrawnOnlyInThePassesOfTheirSide)
{
    // One row of the table: the side attribute, the model file, whether it starts hidden, and
    // whether it should appear.
    struct Case
    {
        const char16_t* side; // null: no "side"
        const char16_t* model;
        bool hidden;
        bool drawn;
    };
    // Outside draws only the front-wound quad, inside only the back-wound one; no side or the
    // unrecognised "sideways" draws either; a hidden content draws nothing.
    for (const Case& test : {Case{u"outside", u"models/front.nfobj", false, true},
                             Case{u"outside", u"models/back.nfobj", false, false},
                             Case{u"inside", u"models/front.nfobj", false, false},
                             Case{u"inside", u"models/back.nfobj", false, true},
                             Case{nullptr, u"models/front.nfobj", false, true},
                             Case{nullptr, u"models/back.nfobj", false, true},
                             Case{u"sideways", u"models/back.nfobj", false, true},
                             Case{nullptr, u"models/front.nfobj", true, false}})
    {
        std::string label =
            Strings::ToUtf8(test.side ? test.side : u"(none)") + " " + Strings::ToUtf8(test.model);
        auto element = std::make_unique<IO::XmlNode>(u"Entity");
        IO::XmlNode* inside = element->AddChild(u"InsideModel");
        inside->SetAttribute(u"model", test.model);
        inside->SetAttribute(u"id", u"wine");
        if (test.side)
            inside->SetAttribute(u"side", test.side);
        if (test.hidden)
            inside->SetAttribute(u"hidden", u"true");
        // Loading goes only through resources.
        Toolbox::Entities::Interfaces::LoadingInterface loading(nullptr, nullptr, resources.get(),
                                                                false);
        Glass glass;
        glass.LoadXml(element.get(), &loading);
        glass.LoadResources(&loading);
        // A failed load also ends the wait, and is then caught by the next assertion.
        ASSERT_TRUE(
            Frames([&] { return glass.AreResourcesLoaded() || glass.HaveResourcesFailed(); }))
            << label;
        ASSERT_FALSE(glass.HaveResourcesFailed()) << label;
        // Drawn means the centre pixel differs from the background.
        EXPECT_EQ(Draw(glass) != (Background & 0x00FFFFFFu), test.drawn) << label;
        // Unloaded before glass goes out of scope at the end of the case.
        glass.UnloadResources(&loading);
    }
}

TEST_F(GlassTest, ContentsAreHiddenAndShownByIdAndAnUnknownIdIsReportedOnce)
{
    auto element = std::make_unique<IO::XmlNode>(u"Entity");
    for (const char16_t* id : {u"full", u"half"})
    {
        IO::XmlNode* inside = element->AddChild(u"InsideModel");
        inside->SetAttribute(u"model", u"models/front.nfobj");
        inside->SetAttribute(u"id", id);
        if (std::u16string_view(id) == u"full")
            inside->SetAttribute(u"hidden", u"true");
    }
    // A third InsideModel has no model and is skipped on load, leaving two.
    element->AddChild(u"InsideModel")->SetAttribute(u"id", u"no model: skipped");
    Toolbox::Entities::Interfaces::LoadingInterface loading(nullptr, nullptr, resources.get(),
                                                            false);
    Glass glass;
    glass.LoadXml(element.get(), &loading);
    ASSERT_EQ(glass.GetInsideModels().size(), 2u);
    glass.LoadResources(&loading);
    ASSERT_TRUE(Frames([&] { return glass.AreResourcesLoaded(); }));

    // Null values send no KeyValues; HandleEvent must return true for every event here, even with
    // no ID or an unknown one.
    auto send = [&](const char* event, const char16_t* values)
    {
        std::unique_ptr<Collections::KeyValues> parsed(
            values ? Collections::KeyValues::ParseText(values, true) : nullptr);
        EXPECT_TRUE(glass.HandleEvent(event, nullptr, nullptr, parsed.get()));
    };
    // The hidden flags in document order: full first, half second.
    auto hidden = [&] {
        return std::vector<bool>{glass.GetInsideModels()[0].hidden,
                                 glass.GetInsideModels()[1].hidden};
    };
    EXPECT_EQ(hidden(), (std::vector<bool>{true, false}));
    send("HideModel", u"ID: half");
    EXPECT_EQ(hidden(), (std::vector<bool>{true, true}));
    // Both hidden, so the centre stays the background.
    EXPECT_EQ(Draw(glass), Background & 0x00FFFFFFu) << "nothing shown, nothing drawn";
    send("UnhideModel", u"ID: full");
    EXPECT_EQ(hidden(), (std::vector<bool>{false, true}));
    EXPECT_NE(Draw(glass), Background & 0x00FFFFFFu);
    // Neither an event without values nor one whose values lack ID changes anything.
    send("HideModel", nullptr);
    send("HideModel", u"Other: full");
    EXPECT_EQ(hidden(), (std::vector<bool>{false, true})) << "without an ID nothing happens";
    // Hide and Unhide name the same unknown id; the count covers both calls and must still be 1.
    int reports = Corvel::Worlds::Tests::ReportsDuring("\u00ABempty\u00BB",
                                                       [&]
                                                       {
                                                           send("HideModel", u"ID: empty");
                                                           send("UnhideModel", u"ID: empty");
                                                       });
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(hidden(), (std::vector<bool>{false, true}));
    glass.UnloadResources(&loading);
}

} // namespace
} // namespace Korvane::Tests
