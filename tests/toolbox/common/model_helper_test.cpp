// Static models and helper entities over a real resource manager and device: the pass
// follows the material alternative ("SetMaterial"), failed models report their error,
// and children parented to a helper point sit at that point (or at the helper entity's
// own transform when the file lacks the name).

#include "tests/toolbox/resources/ResourceTestSupport.h"

#include "core/collections/KeyValues.h"
#include "io/XmlNode.h"
#include "toolbox/entities/base/resources/Helpers.h"
#include "toolbox/entities/base/resources/RenderableModel.h"
#include "toolbox/entities/common/HelperEntity.h"
#include "toolbox/entities/common/ModelEntity.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/models/GeoModel.h"
#include "toolbox/models/Helpers.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Korvane::Tests
{
namespace
{

using Toolbox::Entities::Base::IEntity;
using Toolbox::Entities::Common::HelperEntity;
using Toolbox::Entities::Common::ModelEntity;
namespace Models = Toolbox::Models;

// Fixture over ResourceManTest, which gives files, a resource manager and frame helpers to wait on
// loading.
class ModelHelperTest : public ResourceManTest
{
protected:
    // An entity element with one child element and its attributes.
    static std::unique_ptr<IO::XmlNode> Element(std::u16string_view child,
                                                std::initializer_list<std::pair<std::u16string_view, std::u16string_view>>
                                                    attributes,
                                                std::u16string_view location = u"")
    {
        // The entity node gets the named child with the given attributes, and a Position child
        // only when a location is given.
        auto entity = std::unique_ptr<IO::XmlNode>(new IO::XmlNode(u"Entity"));
        IO::XmlNode* own = entity->AddChild(child);
        for (const auto& [name, value] : attributes)
            own->SetAttribute(name, value);
        if (!location.empty())
        {
            IO::XmlNode* position = entity->AddChild(u"Position");
            position->SetAttribute(u"location", location);
            // Angles 0 0 1 give a facing with no rotation, so the helper cases below see pure
            // translation.
            position->SetAttribute(u"angles", u"0 0 1"); // facing +Z: no rotation of its own
        }
        return entity;
    }

    // Alternative 0: the opaque brick; alternative 1: the transparent glass.
    void WriteQuad()
    {
        // Brick texels are fully opaque (alpha FF), and glass texels are half transparent (alpha
        // 80).
        WritePng("models/brick.png", 4, 4, 32, [](unsigned, unsigned) { return 0xFF804020u; });
        WriteXml("models/brick.nfmat", R"(<M><Textures albedo="brick.png"/></M>)");
        WritePng("models/glass.png", 4, 4, 32, [](unsigned, unsigned) { return 0x80FFFFFFu; });
        // Only glass is marked transparent, and that is what decides the pass.
        WriteXml("models/glass.nfmat", R"(<M><Shading transparent="true"/><Textures albedo="glass.png"/></M>)");
        Models::GeoModel quad;
        quad.SetName(u"quad");
        // Six 16-bit indices make two triangles.
        quad.SetIndexFormat(16, 6);
        // 20 bytes per vertex are five floats (position x, y, z and texture u, v), for four
        // vertices.
        quad.SetVertexFormat(&Models::GeoModel::PositionTexture(), 20, 4);
        const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        std::memcpy(quad.GetIndices().data(), indices, sizeof(indices));
        // The corners are at x, y = ±1, all at z = 0.5, which gives the bounding box checked
        // later.
        const float vertices[] = {-1, -1, 0.5f, 0, 1, -1, 1, 0.5f, 0, 0, 1, 1, 0.5f, 1, 0, 1, -1, 0.5f, 1, 1};
        std::memcpy(quad.GetVertices().data(), vertices, sizeof(vertices));
        // The first argument picks the alternative: 0 gets brick and 1 gets glass.
        quad.SetMaterial(0, 0, u"brick");
        quad.SetMaterial(1, 0, u"glass");
        // Saved under the resource files so that the entity can load "models/quad.nfobj".
        quad.Save(*files, u"models/quad");
    }

    Toolbox::Entities::Interfaces::LoadingInterface Loading()
    {
        // Only the resource manager is given; the first two members are left null.
        return {nullptr, nullptr, resources.get(), false};
    }
};

// False for entities whose render settings are not a rendable kind.
bool IsTransparentPass(IEntity& entity)
{
    auto* settings = dynamic_cast<IEntity::IRenderSettingsRendable*>(entity.GetRenderSettings());
    return settings && settings->IsTransparent();
}

TEST_F(ModelHelperTest, SetMaterialMovesTheModelBetweenTheOpaqueAndTransparentPasses)
{
    WriteQuad();
    auto loading = Loading();
    ModelEntity entity;
    // material="1" selects the glass alternative from the start.
    auto element = Element(u"StaticModel", {{u"model", u"models/quad.nfobj"}, {u"material", u"1"}});
    entity.LoadXml(element.get(), &loading);
    EXPECT_EQ(entity.GetAlternative(), 1);
    // Before the model loads the pass cannot be known, so it defaults to opaque.
    EXPECT_TRUE(entity.GetRenderSettings()->IsRendable()) << "opaque before anything is known";
    EXPECT_FALSE(IsTransparentPass(entity));

    entity.LoadResources(&loading);
    ASSERT_NE(entity.GetModel(), nullptr);
    // Waits over frames until loading ends either way, and the next check reports the error on
    // failure.
    ASSERT_TRUE(Frames([&] { return entity.AreResourcesLoaded() || entity.HaveResourcesFailed(); }));
    ASSERT_TRUE(entity.AreResourcesLoaded()) << Message(entity.GetResourceError());

    // The bounding box from the model file: the quad spans −1..1 at depth 0.5.
    ASSERT_NE(entity.GetExtentsMin(), nullptr);
    ASSERT_NE(entity.GetExtentsMax(), nullptr);
    EXPECT_EQ((std::vector<float>(entity.GetExtentsMin(), entity.GetExtentsMin() + 3)),
              (std::vector<float>{-1, -1, 0.5f}));
    EXPECT_EQ((std::vector<float>(entity.GetExtentsMax(), entity.GetExtentsMax() + 3)),
              (std::vector<float>{1, 1, 0.5f}));

    Toolbox::Entities::Interfaces::FrameInfo frame;
    entity.PrepareRender(&frame);
    // The pass changes only during PrepareRender, once the model is there.
    EXPECT_TRUE(IsTransparentPass(entity)) << "alternative 1 has the glass";

    struct Case
    {
        const char16_t* values;
        std::int32_t alternative;
        bool transparent;
    };
    // Alternative 0 is opaque and 1 is glass. A missing key leaves 1, and 7, which the model
    // lacks, is kept but drawn opaque.
    for (const Case& test : {Case{u"Alternative: 0", 0, false}, Case{u"Alternative: 1", 1, true},
                             Case{u"Other: 0", 1, true}, Case{u"Alternative: 7", 7, false}})
    {
        std::unique_ptr<Collections::KeyValues> values(Collections::KeyValues::ParseText(test.values, true));
        // SetMaterial counts as handled even when the key is absent.
        EXPECT_TRUE(entity.HandleEvent("SetMaterial", &frame, nullptr, values.get()));
        EXPECT_EQ(entity.GetAlternative(), test.alternative) << Strings::ToUtf8(test.values);
        // PrepareRender after each event is what moves the entity between passes.
        entity.PrepareRender(&frame);
        EXPECT_EQ(IsTransparentPass(entity), test.transparent) << Strings::ToUtf8(test.values);
    }

    // Unloading drops the model, and with nothing loading the resources count as loaded.
    entity.UnloadResources(&loading);
    EXPECT_EQ(entity.GetModel(), nullptr);
    EXPECT_TRUE(entity.AreResourcesLoaded()) << "without a model there is nothing to wait for";
}

TEST_F(ModelHelperTest, AMissingModelFailsWithItsError)
{
    auto loading = Loading();
    ModelEntity entity;
    // No file is written for this path, so loading must end in failure.
    auto element = Element(u"StaticModel", {{u"model", u"models/none.nfobj"}});
    entity.LoadXml(element.get(), &loading);
    entity.LoadResources(&loading);
    ASSERT_TRUE(Frames([&] { return entity.HaveResourcesFailed(); }));
    EXPECT_EQ(entity.GetExtentsMin(), nullptr) << "no file, no bounding box";
    // The error message names the missing path.
    EXPECT_NE(Message(entity.GetResourceError()).find("models/none.nfobj"), std::string::npos);
    entity.UnloadResources(&loading);
}

TEST_F(ModelHelperTest, ChildrenSitAtTheirHelperPointOrAtTheHelperEntity)
{
    Models::Helpers points;
    // "hand": a quarter turn about Y (+X becomes −Z) at (1, 2, 3).
    points.AddHelper({"hand", std::nullopt, {1, 2, 3}, {0, 0.70710678f, 0, 0.70710678f}});
    // "finger" is one unit along Z under "hand" and shows that a helper's own parent is ignored.
    points.AddHelper({"finger", "hand", {0, 0, 1}, {0, 0, 0, 1}});
    std::filesystem::create_directories("props");
    points.Save(*files, u"props/points");

    auto loading = Loading();
    HelperEntity holder;
    // The holder sits at (10, 0, 0) without rotation.
    auto element = Element(u"Helpers", {{u"file", u"props/points.nfobj"}}, u"10 0 0");
    holder.LoadXml(element.get(), &loading);
    holder.LoadResources(&loading);
    ASSERT_NE(holder.GetHelpers(), nullptr);
    ASSERT_TRUE(LoadedOrFailed(holder.GetHelpers()));
    ASSERT_TRUE(holder.GetHelpers()->IsLoaded()) << Message(holder.GetHelpers()->GetError());

    struct Case
    {
        const char* helper;
        Toolbox::Entities::Base::Vector3 childOffset;
        Toolbox::Entities::Base::Vector3 expected;
    };
    // hand at the origin: (10,0,0) + (1,2,3) = (11,2,3). hand with offset (1,0,0), turned to
    // (0,0,−1), gives (11,2,2). finger without hand gives (10,0,0) + (0,0,1). foot is missing, so
    // holder plus offset gives (11,0,0).
    for (const Case& test : {Case{"hand", {0, 0, 0}, {11, 2, 3}}, Case{"hand", {1, 0, 0}, {11, 2, 2}},
                             Case{"finger", {0, 0, 0}, {10, 0, 1}} /* its own parent is not applied */,
                             Case{"foot", {1, 0, 0}, {11, 0, 0}} /* not in the file */})
    {
        // A base entity with only position, parent and helper name set.
        IEntity child;
        child.SetPosition(test.childOffset);
        child.SetParent(&holder);
        child.SetParentHelper(std::string(test.helper));
        // The origin taken through the world matrix gives the child's place in the world.
        Toolbox::Entities::Base::Vector3 at =
            Toolbox::Entities::Base::Matrices::TransformPoint({}, child.GetWorldMatrix());
        EXPECT_NEAR(at.x, test.expected.x, 1e-5f) << test.helper;
        EXPECT_NEAR(at.y, test.expected.y, 1e-5f) << test.helper;
        EXPECT_NEAR(at.z, test.expected.z, 1e-5f) << test.helper;
    }
    holder.UnloadResources(&loading);
    // Unloading also releases the helper file.
    EXPECT_EQ(holder.GetHelpers(), nullptr);
}

} // namespace
} // namespace Korvane::Tests
