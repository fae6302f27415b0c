/*
 * Simulates a smoke trail as a list of short edge particles, newest at the front, and draws
 * neighbouring particles as one vertex-coloured, alpha-blended ribbon. Update converts the world
 * origin into smoke units and calls Simulate. While active, Simulate emits particles on a 50 ms
 * schedule. It then runs Move, Gusts, Age and RemoveBroken in that order. Age marks thinned
 * particles as broken and RemoveBroken trims them away. Events switch emission on and off and set
 * the intensity, and Render builds the ribbon from the last recorded emitter position.
 */
#include "game/entities/CigaretteSmoke.h"

#include "core/Random.h"
#include "game/entities/EffectSupport.h"
#include "io/XmlNode.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/States.h"
#include "platform/graphics/VertexLayouts.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/common/ScreenDrawing.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/graphical/StreamingVertexBuffer.h"

#include <algorithm>
#include <cmath>

namespace Corvel::Worlds
{

using EffectSupport::Random01;
using Korvane::Graphical::ClientState;
using Toolbox::Entities::Base::Vector3;

namespace
{

// Factory registration under the name "CigaretteSmoke", matching IsType.
Toolbox::Entities::Base::Technical::EntityFactory<CigaretteSmoke> factory(u"CigaretteSmoke");

static_assert(sizeof(CigaretteSmoke::Vertex) == 16);

Vector3 Jittered(const Vector3& centre, float spread)
{
    return {centre.x + (Random01() - 0.5f) * spread, centre.y + (Random01() - 0.5f) * spread,
            centre.z + (Random01() - 0.5f) * spread};
}

} // namespace

CigaretteSmoke::CigaretteSmoke()
{
    SetRenderSettings(&transparent);
}

bool CigaretteSmoke::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                                 KeyValues* values)
{
    static const Toolbox::Entities::Base::EventTable<CigaretteSmoke> table{
        {"Activate", &CigaretteSmoke::OnActivate},
        {"SetIntensity", &CigaretteSmoke::OnSetIntensity}};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void CigaretteSmoke::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    XmlNode* own = Toolbox::Entities::Common::EntityValues::FindChild(element, u"CigaretteSmoke");
    const std::u16string* start = own ? own->GetAttribute(u"startActive") : nullptr;
    // Only the exact value "yes" starts emission; a missing element or attribute leaves it off.
    active = start && *start == u"yes";
    float value = Toolbox::Entities::Common::EntityValues::FloatAttribute(own, u"scale", 1.0f);
    // Non-positive, NaN or infinite sizes fall back to 1.
    scale = value > 0.0f && std::isfinite(value) ? value : 1.0f;
}

void CigaretteSmoke::OnActivate(FrameInfo*, IEntity*, KeyValues* values)
{
    // Without an "Activate" value, the default of 1 turns emission on; zero or a negative value
    // stops it.
    active = EffectSupport::EventFloat(values, "Activate", 1.0f) > 0.0f;
}

void CigaretteSmoke::OnSetIntensity(FrameInfo*, IEntity*, KeyValues* values)
{
    // A missing value sets the intensity to 1; Simulate eases any other value back toward 1 over
    // time.
    intensity = EffectSupport::EventFloat(values, "Intensity", 1.0f);
}

void CigaretteSmoke::Update(FrameInfo* frameInfo)
{
    // Null frame info gives a zero-length update.
    Simulate(EffectSupport::WorldOrigin(*this) * (1.0f / scale),
             frameInfo ? frameInfo->GetFrameTime() : 0.0f);
}

void CigaretteSmoke::Simulate(const Vector3& emitter, float seconds)
{
    // The first update has no earlier position to measure a speed from.
    if (!emitterKnown)
    {
        lastEmitter = emitter;
        emitterKnown = true;
    }
    // This is the emitter's speed in smoke units per second, with a zero frame time counting as 1.
    // Faster movement thins new particles: at speed 8 the divisor is 8^0.65 ≈ 3.86, and speeds
    // below 1 give no thinning.
    float speed = seconds > 0.0f ? Vector3::Distance(emitter, lastEmitter) / seconds : 1.0f;
    float thicknessScale = intensity / std::pow(std::max(speed, 1.0f), 0.65f);

    if (seconds != 0.0f)
    {
        accumulator += seconds;
        // Intensity closes 1 − 0.25^seconds of its gap to 1: starting from 3, one second later it
        // is 1.5.
        intensity += (1.0f - std::pow(0.25f, seconds)) * (1.0f - intensity);
        // While inactive, the accumulator is held at 0, so turning emission on emits on the next
        // non-zero frame instead of releasing a backlog.
        if (!active)
            accumulator = 0.0f;
        // Emits while the accumulator is positive and leaves it negative: with 16 ms frames
        // starting from 0, the first frame emits and reaches −0.034, and the next emission comes
        // on the fourth frame.
        while (accumulator > 0.0f)
        {
            accumulator -= EmissionInterval;
            Emit(emitter, thicknessScale);
        }
        // Only frames that advance time record the emitter, so speed is measured from the last
        // such frame.
        lastEmitter = emitter;
    }
    Move(seconds);
    Gusts(seconds);
    Age(seconds);
    RemoveBroken();
}

void CigaretteSmoke::Emit(const Vector3& emitter, float thicknessScale)
{
    Particle particle;
    // Both ends start within ±0.5 of the emitter and rise at about 0.5 units per second, ±0.075
    // per axis.
    particle.a = Jittered(emitter, 1.0f);
    particle.velocityA = Jittered({0.0f, 0.5f, 0.0f}, 0.15f);
    particle.b = Jittered(emitter, 1.0f);
    particle.velocityB = Jittered({0.0f, 0.5f, 0.0f}, 0.15f);
    float first = Random01();
    float second = Random01();
    // With both draws at 0.5, the thickness factor is 0.75 + 0.45 − 0.03125 = 1.16875, which is
    // then scaled by thicknessScale.
    particle.thickness = (first * 1.5f + 0.45f - std::pow(second, 5.0f)) * thicknessScale;
    particle.alpha = 1.0f;
    // For draws between 0 and 1, decay lies between 0.7 and 0.8; Age passes it, with the frame
    // time, to SignedPower to thin the particle.
    particle.decay = Random01() * 0.1f + 0.7f;
    // The id is 8-bit and wraps from 255 to 0; Move compares ids with the same wrap to find
    // particles emitted back to back.
    particle.id = nextId++;
    particle.broken = false;
    // Inserting at the front keeps the newest particle at index 0 and the oldest at the back.
    particles.insert(particles.begin(), particle);
}

void CigaretteSmoke::Move(float seconds)
{
    // fade = 0.75^seconds is the decay for both alpha and the velocities: after one second, each
    // keeps 75%.
    const float fade = std::pow(0.75f, seconds);
    for (Particle& particle : particles)
    {
        // Positions advance with the previous frame's velocities before those are damped and
        // pushed in the loop below.
        particle.alpha *= fade;
        particle.a = particle.a + particle.velocityA * seconds;
        particle.b = particle.b + particle.velocityB * seconds;
    }
    const std::size_t count = particles.size();
    for (std::size_t index = 0; index < count; ++index)
    {
        Particle& particle = particles[index];
        particle.velocityA = particle.velocityA * fade;
        particle.velocityB = particle.velocityB * fade;
        // Upward acceleration is 8.2 units/s² for a new particle (alpha 1) and falls toward 0.2 as
        // alpha fades.
        float lift = seconds * (8.0f * particle.alpha * particle.alpha * particle.alpha + 0.2f);
        particle.velocityA.y += lift;
        particle.velocityB.y += lift;
        Vector3 across = particle.a - particle.b;
        // The edge's rest length is about 0.5 / thickness (1.5 × 0.3333). An edge of thickness 1
        // that is longer than 0.5 has its ends pulled together, and a shorter one has them pushed
        // apart, in proportion to the difference.
        float stretch = across.Length() - (1.5f / particle.thickness) * 0.3333f;
        particle.velocityA = particle.velocityA - across * (stretch * seconds);
        particle.velocityB = particle.velocityB + across * (stretch * seconds);

        // Neighbours emitted just before and after: the ribbon keeps its course.
        if (index == 0 || index + 2 >= count)
            continue;
        // index − 1 is the newer neighbour because the list is newest first.
        const Particle& newer = particles[index - 1];
        const Particle& older = particles[index + 1];
        // Neighbour smoothing needs particles that were emitted consecutively; a broken particle's
        // copy repeats its id, so the match fails around a break.
        if (newer.id != std::uint8_t(particle.id + 1) || std::uint8_t(older.id + 1) != particle.id)
            continue;
        Vector3 meanA = (newer.a + older.a) * 0.5f;
        if (!EffectSupport::IsNumber(meanA))
        {
            // A neighbour mean that is not a number zeroes the thickness, which puts it under
            // Age's 0.1 breaking threshold.
            particle.thickness = 0.0f;
            continue;
        }
        // Each end is drawn toward its neighbours' mean at 8.5 per second, the thickness eases 20%
        // per second toward theirs, and a B end lying off the neighbours' mean thins the particle
        // in proportion to the distance.
        particle.velocityA = particle.velocityA - (particle.a - meanA) * (seconds * 8.5f);
        Vector3 meanB = (newer.b + older.b) * 0.5f;
        particle.velocityB = particle.velocityB - (particle.b - meanB) * (seconds * 8.5f);
        particle.thickness +=
            seconds * 0.2f * ((newer.thickness + older.thickness) * 0.5f - particle.thickness);
        particle.thickness -= (meanB - particle.b).Length() * particle.thickness * 0.02f * seconds;
    }
}

void CigaretteSmoke::Gusts(float seconds)
{
    const std::size_t count = particles.size();
    for (std::size_t start = 0; start < count; ++start)
    {
        // With a 0.016 s frame, a gust starts at a given particle when Random01 returns less than
        // 0.032.
        if (!(seconds > Random01() * 0.5f))
            continue;
        Vector3 kick{2.0f * (Random01() - 0.5f), 2.0f * (Random01() - 0.5f),
                     2.0f * (Random01() - 0.5f)};
        // A gust covers up to 19 particles from start, never reaches the last particle, and stops
        // after a broken particle so that a cut is not crossed.
        std::size_t end =
            std::min<std::size_t>(start + std::size_t(Korvane::Core::Random() % 20), count - 1);
        std::size_t index = start;
        while (index < end)
        {
            Particle& particle = particles[index++];
            // Only particles at most 1 thick feel the kick, scaled by 1 − thickness, so the
            // thinnest smoke is pushed the most.
            if (particle.thickness <= 1.0f)
            {
                particle.velocityA = particle.velocityA + kick * (1.0f - particle.thickness);
                particle.velocityB = particle.velocityB + kick * (1.0f - particle.thickness);
            }
            if (particle.broken)
                break;
        }
        // The loop's own step moves on past the particle after the run.
        start = index;
    }
}

void CigaretteSmoke::Age(float seconds)
{
    for (std::size_t index = 0; index < particles.size(); ++index)
    {
        Particle& particle = particles[index];
        // Broken particles stay pinned at 0.1 so that ParticleColour gives them alpha 0.
        if (particle.broken)
        {
            particle.thickness = 0.1f;
            continue;
        }
        particle.thickness *= EffectSupport::SignedPower(particle.decay, seconds);
        if (particle.thickness <= 0.1f)
        {
            // A break inserts a broken copy right after the particle, and the loop reaches the
            // copy next and leaves it at 0.1. The segment between the pair is transparent at both
            // ends, which cuts the ribbon there.
            particle.broken = true;
            particle.thickness = 0.1f;
            // The copy is taken before the insert because insertion can invalidate the particle
            // reference.
            Particle copy = particle;
            particles.insert(particles.begin() + std::ptrdiff_t(index) + 1, copy);
        }
    }
}

void CigaretteSmoke::RemoveBroken()
{
    // Broken particles at the old end join nothing further along and are dropped.
    while (!particles.empty() && particles.back().broken)
        particles.pop_back();
    // A run of broken particles keeps only its ends, which still cut the ribbon.
    std::vector<Particle> kept;
    kept.reserve(particles.size());
    for (std::size_t index = 0; index < particles.size(); ++index)
    {
        // The test reads the unmodified list, so a run of four broken particles keeps its first
        // and last.
        bool inside = particles[index].broken && index > 0 && particles[index - 1].broken &&
                      index + 1 < particles.size() && particles[index + 1].broken;
        if (!inside)
            kept.push_back(particles[index]);
    }
    particles.swap(kept);
}

std::uint32_t CigaretteSmoke::ParticleColour(const Particle& particle)
{
    return Toolbox::Entities::Common::ScreenDrawing::PackColour(particle.thickness - 0.1f, 0.7f,
                                                                0.75f, 0.8f);
}

std::vector<CigaretteSmoke::Vertex> CigaretteSmoke::BuildRibbon(const Vector3& emitter) const
{
    std::vector<Vertex> corners;
    if (particles.empty())
        return corners;
    auto corner = [&](const Vector3& at, std::uint32_t colour) {
        corners.push_back({at.x, at.y, at.z, colour});
    };
    // While active, an extra triangle joins the emitter to the newest particle's edge so the
    // ribbon starts at the source.
    if (active)
    {
        std::uint32_t colour = ParticleColour(particles[0]);
        corner(emitter, colour);
        corner(particles[0].a, colour);
        corner(particles[0].b, colour);
    }
    // Each neighbouring pair takes two triangles: n particles give 6(n − 1) corners, plus 3 while
    // active.
    for (std::size_t index = 0; index + 1 < particles.size(); ++index)
    {
        const Particle& here = particles[index];
        const Particle& next = particles[index + 1];
        std::uint32_t hereColour = ParticleColour(here);
        std::uint32_t nextColour = ParticleColour(next);
        corner(here.a, hereColour);
        corner(here.b, hereColour);
        corner(next.b, nextColour);
        corner(here.a, hereColour);
        corner(next.b, nextColour);
        corner(next.a, nextColour);
    }
    return corners;
}

void CigaretteSmoke::Render(Toolbox::Entities::Base::RenderContext* context)
{
    Toolbox::Graphical::StreamingVertexBuffer* buffer = DrawingBuffer();
    if (!context || !buffer || particles.empty())
        return;
    // lastEmitter is already in smoke units, matching the particles.
    std::vector<Vertex> corners = BuildRibbon(lastEmitter);
    Korvane::Graphical::GraphicalManager* graphics =
        Toolbox::Entities::Common::ScreenDrawing::Graphics();
    namespace BlendFactor = Korvane::Graphical::BlendFactor;
    // Drawing is untextured and vertex-coloured, with source-alpha blending so each corner's alpha
    // from ParticleColour fades the ribbon.
    graphics->SetTexture(0, nullptr);
    graphics->SetVertexDeclaration(Korvane::Graphical::Layouts::PositionColour);
    graphics->SetState(ClientState::BlendOperation, 1);
    graphics->SetState(ClientState::SourceBlend, BlendFactor::SourceAlpha);
    graphics->SetState(ClientState::DestinationBlend, BlendFactor::InverseSourceAlpha);
    EffectSupport::BeginSceneRibbon(*context, scale);
    buffer->SetStride(sizeof(Vertex));
    // In batches of whole triangles that fit the buffer's staging area.
    constexpr std::size_t Batch = 240;
    // 240 is a multiple of 3 (80 triangles), so no triangle is split between batches; 300 corners
    // go as 240 and then 60.
    for (std::size_t first = 0; first < corners.size(); first += Batch)
    {
        std::size_t count = std::min(Batch, corners.size() - first);
        std::copy_n(corners.begin() + std::ptrdiff_t(first), count,
                    static_cast<Vertex*>(buffer->Reserve(std::uint32_t(count), true)));
    }
    buffer->Flush();
    EffectSupport::EndSceneRibbon();
}

bool CigaretteSmoke::IsType(std::u16string_view typeName) const
{
    return typeName == u"CigaretteSmoke" || IEntity::IsType(typeName);
}

} // namespace Corvel::Worlds
