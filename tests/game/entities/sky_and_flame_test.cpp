// The procedural effects without a device: the flame settling in its first update and
// its camera-facing ribbon; the smoke emitting 20 particles a second, stopping at once
// and losing its ribbons as they break; where stars may be placed, how many tries that
// takes and which stars are behind the camera; aircraft appearing, leaving and blinking;
// the logo's square; and every game entity type made by its factory name.

#include "core/collections/KeyValues.h"
#include "game/entities/CandleFlame.h"
#include "game/entities/CigaretteSmoke.h"
#include "game/entities/NightfoldLogo.h"
#include "game/entities/Planes.h"
#include "game/entities/Stars.h"
#include "tests/game/entities/GameSceneSupport.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/entity/technical/EntityFactoryRegistry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace Corvel::Worlds::Tests
{
namespace
{

using Toolbox::Entities::Base::IEntity;
using Toolbox::Entities::Base::Matrix4;
using Toolbox::Entities::Base::RenderContext;
using Toolbox::Entities::Base::Vector3;
namespace Matrices = Toolbox::Entities::Base::Matrices;

// Default-constructs the entity and loads it from an element that EntityElement builds out of the
// given name and attributes; the second LoadXml argument is passed as null.
template <typename Entity>
std::unique_ptr<Entity> Loaded(std::u16string_view element, Attributes attributes)
{
    auto entity = std::make_unique<Entity>();
    auto xml = EntityElement(element, attributes);
    entity->LoadXml(xml.get(), nullptr);
    return entity;
}

// ParseText hands back a raw pointer, which is wrapped here so that each test owns and frees the
// parsed values.
std::unique_ptr<Korvane::Collections::KeyValues> Values(const char16_t* text)
{
    return std::unique_ptr<Korvane::Collections::KeyValues>(
        Korvane::Collections::KeyValues::ParseText(text, true));
}

// A camera at `eye` looking at `target`, 1 radian across, square.
RenderContext Camera(const Vector3& eye, const Vector3& target, const Vector3& up = {0, 1, 0})
{
    RenderContext context;
    context.cameraPosition = eye;
    context.viewProjection =
        Matrices::LookAt(eye, target, up) * Matrices::Perspective(1.0f, 1.0f, 0.1f, 1000.0f);
    context.viewportWidth = 400;
    context.viewportHeight = 400;
    return context;
}

TEST(CandleFlameTest, SettlesInItsFirstUpdateAndFacesTheCamera)
{
    // "pull" has only two numbers, so the test checks that z reads 0; the current pull starts
    // equal to the pull.
    auto flame = Loaded<CandleFlame>(u"CandleFlame", {{u"pull", u"0 0.35"}, {u"scale", u"0.01"}});
    EXPECT_EQ(flame->GetPull(), (Vector3{0, 0.35f, 0})) << "a missing number reads 0";
    EXPECT_EQ(flame->GetCurrentPull(), flame->GetPull());
    EXPECT_EQ(flame->GetPullNoise(), (Vector3{0.0035f, 0.005f, 0.0035f})) << "the designed noise";
    EXPECT_FLOAT_EQ(flame->GetScale(), 0.01f);

    const Vector3 origin{100, 50, 3};
    // A single 16 ms update must leave the accumulator below one step, and the chain near its
    // settled height of three and a half to four and a half units.
    flame->Simulate(origin, 0.016f);
    ASSERT_EQ(flame->GetPoints().size(), std::size_t(CandleFlame::PointCount));
    EXPECT_LT(flame->GetAccumulator(), CandleFlame::Step) << "five seconds of steps ran at once";
    // Settled, the chain stands about four units tall (one update of 16 ms alone would
    // leave it at a third of a unit).
    auto tip = [&] { return flame->GetPoints().back().position.y - origin.y; };
    EXPECT_GT(tip(), 3.4f);
    EXPECT_LT(tip(), 4.5f);
    // The first point is held at the origin that was passed in; the rest of the chain hangs from
    // it.
    EXPECT_EQ(flame->GetPoints()[0].position, origin);
    // Sixty more ordinary frames must keep the tip inside the same band, showing the chain was
    // already settled.
    for (int frame = 0; frame < 60; ++frame)
    {
        flame->Simulate(origin, 0.016f);
        EXPECT_GT(tip(), 3.4f) << "frame " << frame;
        EXPECT_LT(tip(), 4.5f) << "frame " << frame;
    }

    // Seen from −z the ribbon spreads along x, one unit either side, v running from 1
    // at the wick to 0.1 at the tip.
    std::vector<CandleFlame::Vertex> ribbon = flame->BuildRibbon(origin + Vector3{0, 0, -10});
    ASSERT_EQ(ribbon.size(), 54u);
    const Vector3& wick = flame->GetPoints()[0].position;
    // The viewer stands 10 units toward −z, so the ribbon's width runs along x; vertices 0 and 5
    // are the wick's left and right edges.
    EXPECT_NEAR(ribbon[0].x, wick.x - 1.0f, 1e-4f);
    EXPECT_NEAR(ribbon[0].z, wick.z, 1e-4f);
    EXPECT_NEAR(ribbon[5].x, wick.x + 1.0f, 1e-4f);
    EXPECT_EQ(ribbon[0].v, 1.0f);
    EXPECT_EQ(ribbon[5].u, 1.0f);
    // The last two vertices sit at the tip, where v falls to 0.2 and 0.1.
    EXPECT_NEAR(ribbon[53].v, 0.2f, 1e-5f);
    EXPECT_NEAR(ribbon[52].v, 0.1f, 1e-5f);

    // An origin that is not a number leaves the flame alone.
    CandleFlame lost;
    // A NaN position is expected to make Update build no points, even with a null context.
    lost.SetPosition({std::nanf(""), 0, 0});
    lost.Update(nullptr);
    EXPECT_TRUE(lost.GetPoints().empty());
}

// No run of three broken particles, and none broken at the old end.
void ExpectTidy(const CigaretteSmoke& smoke, int frame)
{
    const auto& particles = smoke.GetParticles();
    if (!particles.empty())
    {
        // Particles are newest first, so the last one is the oldest.
        EXPECT_FALSE(particles.back().broken) << "frame " << frame;
    }
    // Starting at 2 checks every window of three neighbouring particles.
    for (std::size_t index = 2; index < particles.size(); ++index)
        EXPECT_FALSE(particles[index].broken && particles[index - 1].broken &&
                     particles[index - 2].broken)
            << "frame " << frame;
}

TEST(CigaretteSmokeTest, StopsEmittingAtOnceAndItsRibbonsGoAsTheyBreak)
{
    auto smoke = Loaded<CigaretteSmoke>(u"CigaretteSmoke", {{u"startActive", u"yes"}});
    ASSERT_TRUE(smoke->IsActive());
    const Vector3 emitter{0, 1, 0};
    std::set<int> ids;
    // Twenty frames of 0.05 s make one second of emitting.
    for (int frame = 0; frame < 20; ++frame)
    {
        smoke->Simulate(emitter, 0.05f);
        ExpectTidy(*smoke, frame);
    }
    for (const CigaretteSmoke::Particle& particle : smoke->GetParticles())
        ids.insert(particle.id);
    EXPECT_EQ(ids.size(), 20u) << "20 particles a second";
    // Ids count from 0, so the twentieth particle has id 19 and sits at the front.
    EXPECT_EQ(smoke->GetParticles().front().id, 19) << "newest first";
    std::size_t pairs = smoke->GetParticles().size() - 1;
    // With n particles there are n − 1 neighbouring pairs; for 20 particles that is 3 + 6 × 19 =
    // 117 vertices.
    EXPECT_EQ(smoke->BuildRibbon(emitter).size(), 3 + 6 * pairs)
        << "the emitter's triangle and two per pair";

    // The "Activate" value of 0 is passed as the event's fourth argument and switches emitting
    // off.
    auto off = Values(u"Activate: 0");
    EXPECT_TRUE(smoke->HandleEvent("Activate", nullptr, nullptr, off.get()));
    EXPECT_FALSE(smoke->IsActive());
    bool broke = false;
    // At most 1200 frames of 0.05 s, one minute; the loop ends early once every particle is gone.
    for (int frame = 0; frame < 1200 && !smoke->GetParticles().empty(); ++frame)
    {
        smoke->Simulate(emitter, 0.05f);
        for (const CigaretteSmoke::Particle& particle : smoke->GetParticles())
        {
            // Any id not among the first twenty would mean a particle was emitted after stopping.
            EXPECT_TRUE(ids.count(particle.id)) << "no new particle after it stopped";
            broke = broke || particle.broken;
        }
        ExpectTidy(*smoke, frame);
    }
    EXPECT_TRUE(broke) << "ribbons break before they go";
    EXPECT_TRUE(smoke->GetParticles().empty()) << "every ribbon is gone within a minute";
    EXPECT_TRUE(smoke->BuildRibbon(emitter).empty());

    auto on = Values(u"Activate: 1");
    smoke->HandleEvent("Activate", nullptr, nullptr, on.get());
    auto thick = Values(u"Intensity: 3");
    smoke->HandleEvent("SetIntensity", nullptr, nullptr, thick.get());
    EXPECT_FLOAT_EQ(smoke->GetIntensity(), 3.0f);
    // The next id stays at 20 until an update runs, because turning emitting back on adds no
    // particle by itself.
    EXPECT_EQ(smoke->GetNextId(), 20);
    smoke->Simulate(emitter, 0.05f);
    EXPECT_EQ(smoke->GetNextId(), 21) << "emitting again from the next update";
    // One update after the intensity is set to 3, it must already be lower than 3.
    EXPECT_LT(smoke->GetIntensity(), 3.0f) << "the intensity eases back to 1";
}

TEST(CigaretteSmokeTest, ParticleColoursKeepTheirAlphaWithinItsChannel)
{
    struct Case
    {
        float thickness;
        std::uint32_t colour;
    };
    // Only the top byte, the alpha, changes with thickness; 2.0 must hold at FF and −0.4 at 00
    // instead of spilling into the colour bytes.
    for (const Case& test :
         {Case{0.1f, 0x00B2BFCCu}, Case{0.6f, 0x7FB2BFCCu}, Case{1.1f, 0xFFB2BFCCu},
          Case{2.0f, 0xFFB2BFCCu} /* not wrapped round to a faint one */, Case{-0.4f, 0x00B2BFCCu}})
    {
        CigaretteSmoke::Particle particle;
        particle.thickness = test.thickness;
        EXPECT_EQ(CigaretteSmoke::ParticleColour(particle), test.colour) << test.thickness;
    }
}

TEST(StarsTest, PlacesStarsOnlyInItsAreaAndGivesUpOnAnAreaWithoutRoom)
{
    // A count of 0 places no star and makes no tries; a negative count is read as 0 and a missing
    // one as 100.
    auto none = Loaded<Stars>(u"Stars", {{u"count", u"0"}});
    none->PlaceStars();
    EXPECT_TRUE(none->GetStars().empty());
    EXPECT_EQ(none->GetTries(), 0);
    auto negative = Loaded<Stars>(u"Stars", {{u"count", u"-5"}});
    EXPECT_EQ(negative->GetCount(), 0);
    EXPECT_EQ(Loaded<Stars>(u"Stars", {})->GetCount(), 100) << "the default count";

    // This area keeps every direction drawn, so the tries equal the count; each star lies 100
    // units out, on or above the horizon, with brightness 0.5 holding its intensity within 0 to
    // 128.
    auto everywhere = Loaded<Stars>(
        u"Stars", {{u"count", u"500"}, {u"area", u"0 360 90 0"}, {u"brightness", u"0.5"}});
    everywhere->PlaceStars();
    ASSERT_EQ(everywhere->GetStars().size(), 500u);
    EXPECT_EQ(everywhere->GetTries(), 500) << "every direction drawn is kept";
    for (const Stars::Star& star : everywhere->GetStars())
    {
        EXPECT_NEAR(star.position.Length(), 100.0f, 1e-3f);
        EXPECT_GE(star.position.y, 0.0f);
        EXPECT_GE(star.intensity, 0);
        EXPECT_LE(star.intensity, 128);
    }

    // A wedge of 120° about +z, from 4° to 80° above the horizon.
    auto window = Loaded<Stars>(u"Stars", {{u"area", u"-150 -30 80 4"}});
    struct Case
    {
        Vector3 direction;
        bool kept;
    };
    // Worked cases: (0.8, 0.3, 1) is about 39° off +z and 13° up, so it is kept; (1, 0.3, 0.2) is
    // about 79° off +z, past the 60° half width; (0, 0.02, 1) is about 1° up, below 4°; (0, 10, 1)
    // is about 84° up, above 80°.
    for (const Case& test :
         {Case{{0, 0.3f, 1}, true}, Case{{0.8f, 0.3f, 1}, true}, Case{{1, 0.3f, 0.2f}, false},
          Case{{0, 0.3f, -1}, false}, Case{{0, 0.02f, 1}, false}, Case{{0, 10, 1}, false}})
        EXPECT_EQ(window->Keeps(test.direction.Normalised()), test.kept)
            << test.direction.x << " " << test.direction.y << " " << test.direction.z;

    // The band runs from 10° up to 20° with the bounds swapped, so no direction fits; each star
    // gets TriesPerStar tries, after which one report is made and no star is kept.
    auto nowhere = Loaded<Stars>(u"Stars", {{u"count", u"3"}, {u"area", u"0 360 10 20"}});
    int reports = ReportsDuring("stars were placed", [&] { nowhere->PlaceStars(); });
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(nowhere->GetStars().empty());
    EXPECT_EQ(nowhere->GetTries(), 3 * Stars::TriesPerStar) << "the placing ends";
}

TEST(StarsTest, AStarBehindTheCameraIsNotDrawnAndStarsFollowTheCamera)
{
    Stars::Star ahead{{0, 0, 100}, 200};
    Stars::Star behind{{0, 0, -100}, 200};
    // The camera sits at (5, 1, −3), but a star straight ahead along +z must still project to the
    // centre, because the sky ignores where the camera stands.
    RenderContext context = Camera({5, 1, -3}, {5, 1, 10});
    std::optional<std::pair<float, float>> place = Stars::Project(ahead, context);
    ASSERT_TRUE(place);
    EXPECT_NEAR(place->first, 0.0f, 1e-5f) << "the sky moves with the camera";
    EXPECT_NEAR(place->second, 0.0f, 1e-5f);
    EXPECT_FALSE(Stars::Project(behind, context));
    // The intensity fills the byte chosen by the channel, with the alpha full: channel 0 is the
    // low byte (C8 = 200) and channel 2 the third; 300 is held to FF.
    EXPECT_EQ(Stars::StarColour(200, 0), 0xFF0000C8u);
    EXPECT_EQ(Stars::StarColour(200, 2), 0xFFC80000u);
    EXPECT_EQ(Stars::StarColour(300, 1), 0xFF00FF00u) << "held to its channel";
}

TEST(PlanesTest, WithoutAChanceAPlaneAppearsEveryFrameWithTime)
{
    // No chance attribute gives a chance of 0, and then each update with time adds one plane; an
    // update with no time adds none.
    auto planes = Loaded<Planes>(u"Planes", {});
    EXPECT_EQ(planes->GetChance(), 0.0f);
    planes->Simulate(0.0f);
    EXPECT_TRUE(planes->GetPlanes().empty()) << "no time, nothing happens";
    for (int frame = 0; frame < 10; ++frame)
        planes->Simulate(0.016f);
    ASSERT_EQ(planes->GetPlanes().size(), 10u);
    for (const Planes::Plane& plane : planes->GetPlanes())
    {
        // Every new plane starts inside the disc, heads along a unit direction and flies between
        // 10000 and 40000.
        EXPECT_LE(std::hypot(plane.x, plane.y), Planes::Radius * 1.0001f);
        EXPECT_NEAR(std::hypot(plane.dx, plane.dy), 1.0f, 1e-5f);
        EXPECT_LE(plane.dx * plane.x + plane.dy * plane.y, 1.0f) << "inwards or along the edge";
        EXPECT_GE(plane.altitude, 10000.0f);
        EXPECT_LE(plane.altitude, 40000.0f);
    }
    // One that has left the disc is gone at the next update.
    planes->GetPlanes()[0].x = Planes::Radius + 1000.0f;
    planes->GetPlanes()[0].y = 0.0f;
    planes->GetPlanes()[0].dx = 1.0f;
    planes->GetPlanes()[0].dy = 0.0f;
    auto rare = Loaded<Planes>(u"Planes", {{u"chance", u"1000000"}});
    rare->GetPlanes() = planes->GetPlanes();
    rare->Simulate(0.016f);
    EXPECT_EQ(rare->GetPlanes().size(), 9u);
}

TEST(PlanesTest, LightsBlinkInTurnAndFadeTowardsTheEdge)
{
    Planes planes;
    // The camera at the origin looks straight up +y with +z as its up axis, so a plane overhead at
    // (0, 0) lands near the screen centre.
    RenderContext context = Camera({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    struct Case
    {
        float phase;
        std::vector<std::uint32_t> colours; // left, right, nose
    };
    const std::uint32_t red = 0xFF960000u, green = 0xFF009600u, white = 0xFFFFFFFFu;
    // The phase picks which lights are lit: 0.1 white and green, 0.3 red and white, 0.5 all three,
    // 0.7 red and green.
    for (const Case& test : {Case{0.1f, {white, green}}, Case{0.3f, {red, white}},
                             Case{0.5f, {red, green, white}}, Case{0.7f, {red, green}}})
    {
        planes.GetPlanes() = {Planes::Plane{0, 0, 1, 0, 20000, test.phase}};
        std::vector<Planes::Light> lights = planes.PlaceLights(context.viewProjection);
        std::vector<std::uint32_t> colours;
        for (const Planes::Light& light : lights)
            colours.push_back(light.colour);
        EXPECT_EQ(colours, test.colours) << test.phase;
        ASSERT_GE(lights.size(), 2u);
        EXPECT_GT(std::fabs(lights[0].y - lights[1].y), 0.001f) << "the wing lights are apart";
        if (lights.size() == 3)
        {
            EXPECT_GT(std::fabs(lights[2].x) + std::fabs(lights[2].y), 0.0f);
            EXPECT_LT(std::fabs(lights[2].x), 0.01f)
                << "the nose is by the plane, not at the horizon";
            EXPECT_LT(std::fabs(lights[2].y), 0.01f);
        }
    }
    // Half way to the edge the lights are half as bright.
    planes.GetPlanes() = {Planes::Plane{Planes::Radius * 0.5f, 0, 0, 1, 20000, 0.7f}};
    // At half the radius the red byte halves from 96 (150) to 4B (75).
    RenderContext edge = Camera({0, 0, 0}, {Planes::Radius * 0.5f, 20000, 0});
    std::vector<Planes::Light> lights = planes.PlaceLights(edge.viewProjection);
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].colour, 0xFF4B0000u);
    // Below the camera that looks up: nothing.
    planes.GetPlanes() = {Planes::Plane{0, 0, 1, 0, -20000, 0.5f}};
    EXPECT_TRUE(planes.PlaceLights(context.viewProjection).empty());
}

TEST(NightfoldLogoTest, ASquareOfTheSmallerSideCentredInTheViewport)
{
    auto logo = Loaded<Nightfold::Entities::NightfoldLogo>(
        u"Nightfold", {{u"material", u"logo"}, {u"size", u"0.5"}});
    EXPECT_FLOAT_EQ(logo->GetSize(), 0.5f);
    // The smaller side 400 × size 0.5 gives 200; centred in 400 × 500, x runs from 100 to 300 and
    // y from 150 to 350.
    Nightfold::Entities::NightfoldLogo::Square square = logo->Place(400, 500);
    EXPECT_FLOAT_EQ(square.x0, 100);
    EXPECT_FLOAT_EQ(square.x1, 300);
    EXPECT_FLOAT_EQ(square.y0, 150);
    EXPECT_FLOAT_EQ(square.y1, 350);
}

TEST(GameEntityTypesTest, EachIsMadeByItsNameAndAnswersForItsBases)
{
    // Link is called before the registry is used, so each name below can be created through it.
    GameEntities::Link();
    struct Case
    {
        const char16_t* name;
        std::vector<const char16_t*> alsoIs;
    };
    // Each type must also answer to IEntity and to its listed bases, deny being a Sound and refuse
    // an unknown event.
    for (const Case& test :
         {Case{u"AnimatedEntityCV", {u"AnimatedEntity"}}, Case{u"Clock", {u"StaticModel"}},
          Case{u"Glass", {u"StaticModel"}}, Case{u"MovementSound", {}}, Case{u"Nightfold", {}},
          Case{u"CandleFlame", {}}, Case{u"CigaretteSmoke", {}}, Case{u"Stars", {}},
          Case{u"Planes", {}}})
    {
        std::unique_ptr<IEntity> entity(
            Toolbox::Entities::Base::Technical::EntityFactoryRegistry::Create(test.name));
        ASSERT_NE(entity, nullptr);
        EXPECT_TRUE(entity->IsType(test.name));
        EXPECT_TRUE(entity->IsType(u"IEntity"));
        for (const char16_t* base : test.alsoIs)
            EXPECT_TRUE(entity->IsType(base));
        EXPECT_FALSE(entity->IsType(u"Sound"));
        EXPECT_FALSE(entity->HandleEvent("NoSuchEvent", nullptr, nullptr, nullptr));
    }
}

} // namespace
} // namespace Corvel::Worlds::Tests
