// The entity base: common properties read from XML, trigger lists, event tables along
// the class chain, "Hide"/"Unhide", world matrices through parents and helpers,
// scheduled updates and the factory registry.

#include "core/collections/KeyValues.h"
#include "io/XmlNode.h"
#include "io/XmlParser.h"
#include "tests/toolbox/entity/EntityTestSupport.h"
#include "toolbox/entities/base/entity/technical/EntityFactoryRegistry.h"
#include "toolbox/geometry/Geometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace Toolbox::Entities::Tests
{
namespace
{

using Base::Matrix4;
using Base::Quaternion;
using Base::Vector3;
namespace Registry = Base::Technical::EntityFactoryRegistry;

// ParseNodes returns a list of sibling nodes, so the deleter frees the whole list, not only the
// first node.
struct NodeList
{
    void operator()(Korvane::IO::XmlNode* node) const { Korvane::IO::XmlNode::DeleteList(node); }
};
using Element = std::unique_ptr<Korvane::IO::XmlNode, NodeList>;

Element Parse(std::u16string_view text)
{
    return Element(Korvane::IO::XmlParser(text).ParseNodes());
}

// The loading interface is null, so Probe::LoadXml never spawns a child and only the base XML
// reading runs.
std::unique_ptr<Probe> LoadedProbe(std::u16string_view xml)
{
    Element element = Parse(xml);
    auto probe = std::make_unique<Probe>();
    probe->LoadXml(element.get(), nullptr);
    return probe;
}

// Where the entity's rotation sends a local direction.
Vector3 Turned(const IEntity& entity, Vector3 local)
{
    // Applies the rotation only, not the position, so the result is a direction.
    return Base::Matrices::TransformDirection(local, entity.GetRotation().ToMatrix());
}

void ExpectNear(Vector3 actual, Vector3 expected, const char* what)
{
    // Each component is checked separately with a 1e-5 tolerance, and the label names the vector
    // that failed.
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

bool Finite(const Quaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

TEST(EntityXml, IdHiddenFlagAndDefaults)
{
    // The hidden flag comes from a nested Entity element, not from an attribute of the outer one.
    auto probe =
        LoadedProbe(u"<Entity type=\"TestProbe\" id=\"lamp\"><Entity hidden=\"true\"/></Entity>");
    EXPECT_EQ(NameOf(probe.get()), "lamp");
    EXPECT_TRUE(probe->IsHidden());
    EXPECT_EQ(probe->GetPosition(), Vector3{});
    EXPECT_EQ(probe->GetRotation(), Quaternion{}) << "no Position keeps the identity";

    // "hidden" compares exactly; no "id" stores a null name, not an empty one.
    auto shown = LoadedProbe(u"<Entity type=\"TestProbe\"><Entity hidden=\"True\"/></Entity>");
    EXPECT_FALSE(shown->IsHidden());
    EXPECT_FALSE(shown->GetName().has_value());
    EXPECT_TRUE(Probe().GetName().has_value()) << "a new entity's name is the empty string";
}

TEST(EntityXml, PositionAndFacing)
{
    struct Case
    {
        const char16_t* position;
        Vector3 location;
        Vector3 forward; // where local +Z points
        Vector3 up;      // where local +Y points
    };
    // With no lookat or angles, forward stays +X. A lookat point gives the direction from the
    // location to that point: from (1, 0, 0) to (1, 0, -3) is (0, 0, -3), so forward is -Z. A
    // single number fills only x.
    const Case cases[] = {
        {u"<Position location=\"1 2 3\"/>", {1, 2, 3}, {1, 0, 0}, {0, 1, 0}},
        {u"<Position location=\"0.5\"/>", {0.5f, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        // The third piece runs to the end of the text and reads its leading number.
        {u"<Position location=\"1 2 3 4\"/>", {1, 2, 3}, {1, 0, 0}, {0, 1, 0}},
        {u"<Position location=\"\" lookat=\"0 0 5\"/>", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {u"<Position location=\"1 0 0\" lookat=\"1 0 -3\"/>", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        // "angles" wins over "lookat".
        {u"<Position angles=\"0 0 2\" lookat=\"5 0 0\"/>", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {u"<Position angles=\"0 0 1\" up=\"1 0 0\"/>", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& test : cases)
    {
        std::u16string xml =
            u"<Entity type=\"TestProbe\">" + std::u16string(test.position) + u"</Entity>";
        auto probe = LoadedProbe(xml);
        SCOPED_TRACE(Utf8(test.position));
        ExpectNear(probe->GetPosition(), test.location, "location");
        ExpectNear(Turned(*probe, {0, 0, 1}), test.forward, "forward");
        ExpectNear(Turned(*probe, {0, 1, 0}), test.up, "up");
    }
}

TEST(EntityXml, DegenerateFacingGivesAProperRotation)
{
    // A look-at point on the position, an up vector along the facing direction, a zero
    // up vector: the rotation stays a finite unit rotation instead of NaN or a collapse.
    const char16_t* positions[] = {
        u"<Position location=\"1 2 3\" lookat=\"1 2 3\"/>",
        u"<Position angles=\"0 1 0\"/>",
        u"<Position angles=\"0 0 1\" up=\"0 0 0\"/>",
        u"<Position angles=\"nonsense\"/>",
    };
    for (const char16_t* position : positions)
    {
        auto probe =
            LoadedProbe(u"<Entity type=\"TestProbe\">" + std::u16string(position) + u"</Entity>");
        SCOPED_TRACE(Utf8(position));
        Quaternion q = probe->GetRotation();
        ASSERT_TRUE(Finite(q));
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        Vector3 forward = Turned(*probe, {0, 0, 1});
        Vector3 up = Turned(*probe, {0, 1, 0});
        EXPECT_NEAR(Vector3::Dot(forward, up), 0.0f, 1e-5f);
    }
    // The lookat case keeps the default facing (+X).
    auto onSpot = LoadedProbe(
        u"<Entity type=\"TestProbe\"><Position location=\"1 2 3\" lookat=\"1 2 3\"/></Entity>");
    ExpectNear(Turned(*onSpot, {0, 0, 1}), {1, 0, 0}, "forward");
}

TEST(EntityXml, TriggerListsMergeByNameAndSkipNamelessLists)
{
    // After loading, only two lists remain: both "Go" lists merged into one, holding A then B, and
    // "Other". The nameless and empty-named lists are dropped, and the NotATrigger element adds no
    // record.
    auto loaded = LoadedProbe(uR"(<Entity type="TestProbe"><TriggersOut>
        <TriggerOut name="Go"><Trigger trigger="A" id="x" time="1.5" values="k: v"/></TriggerOut>
        <TriggerOut><Trigger trigger="Lost"/></TriggerOut>
        <TriggerOut name=""><Trigger trigger="AlsoLost"/></TriggerOut>
        <TriggerOut name="Other"><Trigger trigger="C"/></TriggerOut>
        <TriggerOut name="Go"><Trigger trigger="B"/><NotATrigger trigger="Z"/></TriggerOut>
      </TriggersOut></Entity>)");
    const auto& lists = loaded->GetTriggerLists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].name, "Go");
    ASSERT_EQ(lists[0].records.size(), 2u);
    EXPECT_EQ(lists[0].records[0].eventName, "A");
    EXPECT_FLOAT_EQ(lists[0].records[0].delay, 1.5f);
    EXPECT_EQ(Utf8(*lists[0].records[0].targetId), "x");
    EXPECT_EQ(Utf8(*lists[0].records[0].values), "k: v");
    EXPECT_EQ(lists[0].records[1].eventName, "B");
    EXPECT_EQ(lists[0].records[1].delay, 0.0f) << "no time: no delay";
    EXPECT_FALSE(lists[0].records[1].targetId.has_value()) << "no id: a null target";
    EXPECT_FALSE(lists[0].records[1].values.has_value());
    EXPECT_EQ(lists[1].name, "Other");
}

TEST(EntityEvents, OwnTableFirstThenBaseChainFirstEntryWins)
{
    Probe probe;
    Interfaces::FrameInfo frame;
    // Without a frame or values, the probe's own table handles "Note" before the base chain is
    // consulted.
    EXPECT_TRUE(probe.HandleEvent("Note", &frame, nullptr, nullptr));
    EXPECT_EQ(probe.notes, 1) << "the first of two entries with one name is in force";
    EXPECT_TRUE(probe.HandleEvent("Hide", &frame, nullptr, nullptr))
        << "answered by the base table";
    EXPECT_TRUE(probe.IsHidden());
    EXPECT_TRUE(probe.HandleEvent("Unhide", &frame, nullptr, nullptr));
    EXPECT_FALSE(probe.IsHidden());
    EXPECT_FALSE(probe.HandleEvent("hide", &frame, nullptr, nullptr)) << "names are case-sensitive";
    EXPECT_FALSE(probe.HandleEvent("Unknown", &frame, nullptr, nullptr));
}

TEST(EntityEvents, HideWithValues)
{
    struct Case
    {
        const char16_t* values; // null: no values tree
        bool startHidden;
        bool hidden;
    };
    // A null tree hides. A "Hide" value of 0 unhides and any other number hides, wherever "Hide"
    // sits in the tree. A tree without "Hide" hides, as "Other: 0" shows.
    const Case cases[] = {
        {nullptr, false, true},          {u"Hide: 0", true, false},
        {u"Hide: 0;", true, false},      {u"Hide: 1", false, true},
        {u"Hide: 7; x: 1", false, true}, {u"x: 1; Hide: 0", true, false},
        {u"Other: 0", false, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.values ? Utf8(test.values) : "null");
        Probe probe;
        probe.SetHidden(test.startHidden);
        std::unique_ptr<Korvane::Collections::KeyValues> values(
            test.values ? Korvane::Collections::KeyValues::ParseText(test.values, true) : nullptr);
        probe.HandleEvent("Hide", nullptr, nullptr, values.get());
        EXPECT_EQ(probe.IsHidden(), test.hidden);
    }
    Probe probe;
    probe.SetHidden(true);
    std::unique_ptr<Korvane::Collections::KeyValues> values(
        Korvane::Collections::KeyValues::ParseText(u"Hide: 1", true));
    probe.HandleEvent("Unhide", nullptr, nullptr, values.get());
    EXPECT_FALSE(probe.IsHidden()) << "Unhide ignores its values";
}

// A parent offering one helper, rotated a quarter turn about Y at (0, 1, 0).
class Holder : public Probe
{
public:
    // Returns the identity for every helper name except "hand", which gets a translation of 10
    // along x.
    Base::Matrix4x3 GetHelperMatrix(std::string_view name) override
    {
        Base::Matrix4x3 helper;
        if (name == "hand")
            helper.m[3][0] = 10.0f;
        return helper;
    }
};

TEST(EntityMatrices, WorldMatrixChainsHelperAndParent)
{
    // Child (0, 0, 2) is turned by the parent to (2, 0, 0) and then moved by the parent's position
    // to (2, 1, 0).
    Holder parent;
    parent.SetPosition({0, 1, 0});
    parent.SetRotation(Base::Matrices::FacingRotation({1, 0, 0}, {0, 1, 0})); // +Z turns to +X
    Probe child;
    child.SetPosition({0, 0, 2});
    child.SetParent(&parent);

    auto origin = [&] { return Base::Matrices::TransformPoint({}, child.GetWorldMatrix()); };
    ExpectNear(origin(), {2, 1, 0}, "own offset turned by the parent");
    child.SetParentHelper(std::string("hand"));
    // (0, 0, 2) moved by the helper to (10, 0, 2), then turned (+X to -Z, +Z to +X).
    ExpectNear(origin(), {2, 1, -10}, "the helper's offset comes before the parent's turn");
    child.SetParentHelper(std::string("missing"));
    ExpectNear(origin(), {2, 1, 0}, "an unknown helper is the identity");
    child.SetParentHelper(std::nullopt);
    // Moving the parent to (0, 5, 0) moves the child's origin to (2, 5, 0) with no further call on
    // the child.
    parent.SetPosition({0, 5, 0});
    ExpectNear(origin(), {2, 5, 0}, "evaluated on every call");
}

TEST(EntityScheduling, DelayCountsDownInScaledMilliseconds)
{
    // With 16 ms frames the delay counts down from 40 to 24 and then to 8. On the next frame it
    // runs out, the update runs and picks up nextDelay.
    Probe probe;
    Interfaces::FrameInfo frame;
    frame.frameTimeMs = 16;
    probe.RunScheduledUpdate(&frame);
    EXPECT_EQ(probe.scheduledUpdates, 1) << "due on the first frame";
    EXPECT_EQ(probe.GetScheduledUpdateDelay(), IEntity::NoScheduledUpdate);
    probe.RunScheduledUpdate(&frame);
    EXPECT_EQ(probe.scheduledUpdates, 1);

    probe.SetScheduledUpdateDelay(40);
    probe.RunScheduledUpdate(&frame); // 24 left
    probe.RunScheduledUpdate(&frame); // 8 left
    EXPECT_EQ(probe.scheduledUpdates, 1);
    EXPECT_EQ(probe.GetScheduledUpdateDelay(), 8);
    // From here the update asks for a delay of 0, which makes it due again on the very next frame.
    probe.nextDelay = 0;
    probe.RunScheduledUpdate(&frame);
    EXPECT_EQ(probe.scheduledUpdates, 2);
    probe.RunScheduledUpdate(&frame);
    EXPECT_EQ(probe.scheduledUpdates, 3) << "a delay set back to 0 asks for every frame";
}

class Other : public Probe
{
};

TEST(EntityFactories, FirstRegisteredWinsAndUnknownTypesFail)
{
    {
        // Registered after the header's probeFactory, so Create still makes a plain Probe for
        // "TestProbe".
        Base::Technical::EntityFactory<Other> shadow(u"TestProbe");
        std::unique_ptr<IEntity> made(Registry::Create(u"TestProbe"));
        EXPECT_EQ(dynamic_cast<Other*>(made.get()), nullptr) << "the factory registered first wins";

        Base::Technical::EntityFactory<Other> fresh(u"TestOther");
        std::unique_ptr<IEntity> other(Registry::Create(u"TestOther"));
        EXPECT_NE(dynamic_cast<Other*>(other.get()), nullptr);
    }
    EXPECT_EQ(Registry::Find(u"TestOther"), nullptr) << "a destroyed factory leaves the list";
    // Type names are case-sensitive: "testprobe" finds no factory, and the thrown chain is a
    // single message.
    EXPECT_EQ(ThrownChain([] { delete Registry::Create(u"testprobe"); }),
              "No factory found for entity type \"testprobe\"!");
    std::unique_ptr<IEntity> probe(Registry::Create(u"TestProbe"));
    EXPECT_TRUE(probe->IsType(u"TestProbe"));
    EXPECT_TRUE(probe->IsType(u"IEntity"));
    EXPECT_FALSE(probe->IsType(u"StaticModel"));
}

TEST(EntityRenderSettings, ClassesAnswerTheirPass)
{
    Drawn drawn;
    // A default probe points at the shared plain settings, which are not rendable.
    EXPECT_FALSE(Probe().GetRenderSettings()->IsRendable()) << "plain settings by default";
    EXPECT_EQ(Probe().GetRenderSettings(), IEntity::GetPlainRenderSettings());
    EXPECT_TRUE(drawn.opaque.IsRendable());
    EXPECT_FALSE(drawn.opaque.IsTransparent());
    EXPECT_TRUE(drawn.transparent.IsTransparent());
    EXPECT_TRUE(drawn.post.IsPost());
    EXPECT_FALSE(drawn.post.IsBackground());
    EXPECT_TRUE(drawn.background.IsBackground());
    EXPECT_FALSE(drawn.background.IsPost());
}

} // namespace
} // namespace Toolbox::Entities::Tests
