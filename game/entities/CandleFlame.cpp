/*
 * Simulates a candle flame as a chain of points pinned at the entity's origin and draws it as a
 * camera-facing textured ribbon. LoadXml reads the material, the pull, the pull noise and the
 * scale. Update converts the world origin into flame units and calls Simulate. Simulate seeds the
 * chain, now and then re-rolls the pull, and runs fixed 10 ms RunStep steps from an accumulator.
 * Render builds the ribbon from the current points and streams it through the drawing buffer with
 * the material bound. The points stay empty until the first Simulate, and Render draws nothing
 * before then.
 */
#include "game/entities/CandleFlame.h"

#include "game/entities/EffectSupport.h"
#include "io/XmlNode.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/VertexLayouts.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/resources/Material.h"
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
using Toolbox::Entities::Common::EntityValues::FindChild;

namespace
{

// Factory registration under the name "CandleFlame", matching IsType.
Toolbox::Entities::Base::Technical::EntityFactory<CandleFlame> factory(u"CandleFlame");

static_assert(sizeof(CandleFlame::Vertex) == 20);

// A size that is not a positive number keeps the designed one.
float ReadScale(const Korvane::IO::XmlNode* own)
{
    float value = Toolbox::Entities::Common::EntityValues::FloatAttribute(own, u"scale", 1.0f);
    // NaN fails value > 0, so zero, negative, NaN and infinite sizes all fall back to 1.
    return value > 0.0f && std::isfinite(value) ? value : 1.0f;
}

} // namespace

CandleFlame::CandleFlame()
{
    SetRenderSettings(&transparent);
}

bool CandleFlame::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                              KeyValues* values)
{
    static const Toolbox::Entities::Base::EventTable<CandleFlame> table{};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void CandleFlame::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    XmlNode* own = FindChild(element, u"CandleFlame");
    ReadMaterialPath(own);
    pull = EffectSupport::TripleAttribute(own, u"pull", pull);
    pullNoise = EffectSupport::TripleAttribute(own, u"pullNoise", pullNoise);
    // The active pull starts at the configured pull and stays there until the first random
    // re-roll.
    currentPull = pull;
    scale = ReadScale(own);
}

void CandleFlame::Update(FrameInfo* frameInfo)
{
    // Dividing by scale puts the origin in flame units: with scale 0.01, an origin 2 m up becomes
    // 200 units.
    Vector3 origin = EffectSupport::WorldOrigin(*this) * (1.0f / scale);
    // A non-finite origin skips the frame and leaves the chain unchanged.
    if (!EffectSupport::IsNumber(origin))
        return;
    // Without frame info the step is 0 seconds, which still seeds the chain on the first call.
    Simulate(origin, frameInfo ? frameInfo->GetFrameTime() : 0.0f);
}

void CandleFlame::Simulate(const Vector3& origin, float seconds)
{
    if (points.empty())
    {
        // All points start on the origin, and 5 s in the accumulator makes the loop below run 500
        // steps at once, so the flame is fully grown when first seen.
        points.assign(PointCount, Point{origin, origin, origin});
        accumulator = SettleSeconds;
    }
    // Scaling the threshold by frame time ties re-rolls to elapsed time rather than to the frame
    // count; each axis becomes pull plus (r − 0.5) × 2 × pullNoise.
    if (Random01() < seconds / PullInterval)
    {
        currentPull = {pull.x + (Random01() - 0.5f) * 2.0f * pullNoise.x,
                       pull.y + (Random01() - 0.5f) * 2.0f * pullNoise.y,
                       pull.z + (Random01() - 0.5f) * 2.0f * pullNoise.z};
    }
    accumulator += seconds;
    // Steps are a fixed 0.01 s and the remainder is carried: 0.025 s with nothing carried runs two
    // steps and keeps 0.005 s for the next frame.
    while (accumulator >= Step)
    {
        RunStep(origin);
        accumulator -= Step;
    }
}

void CandleFlame::RunStep(const Vector3& origin)
{
    // The root is pinned to the origin before integration, so the chain follows a moving entity.
    points[0].position = origin;
    for (std::size_t index = 1; index < points.size(); ++index)
    {
        Point& point = points[index];
        // Position-based motion: the last move serves as the velocity, halved by Damping, plus the
        // current pull, plus up to ±0.05 of jitter per axis.
        Vector3 velocity = point.position - point.previous;
        point.previous = point.position;
        point.position = point.position + velocity * Damping + currentPull;
        point.position.x += (Random01() - 0.5f) * Jitter;
        point.position.y += (Random01() - 0.5f) * Jitter;
        point.position.z += (Random01() - 0.5f) * Jitter;
    }
    // Each pass moves both ends of every link toward each other by 0.475 of their separation, read
    // from scratch copies so every link in a pass sees the same positions; interior points collect
    // the pull of both their links.
    const float share = Stiffness * 0.5f;
    for (int pass = 0; pass < Iterations; ++pass)
    {
        for (Point& point : points)
            point.scratch = point.position;
        for (std::size_t index = 1; index < points.size(); ++index)
        {
            Vector3 difference = points[index].scratch - points[index - 1].scratch;
            points[index - 1].position = points[index - 1].position + difference * share;
            points[index].position = points[index].position - difference * share;
        }
        // Re-pinning the root after each pass undoes whatever the first link moved it.
        points[0].position = origin;
    }
}

std::vector<CandleFlame::Vertex> CandleFlame::BuildRibbon(const Vector3& camera) const
{
    std::vector<Vertex> corners;
    if (points.size() < 2)
        return corners;
    Vector3 toCamera = camera - points[0].position;
    // The side vector is horizontal, at right angles to the root-to-camera direction in the x–z
    // plane and scaled to Width, so the ribbon turns about the vertical to face the camera.
    Vector3 side = Vector3{-toCamera.z, 0.0f, toCamera.x}.Normalised() * Width;
    // Each link takes two triangles (six corners): ten points give nine links and 54 corners.
    corners.reserve((points.size() - 1) * 6);
    auto corner = [&](const Vector3& at, float u, float v) {
        corners.push_back({at.x, at.y, at.z, u, v});
    };
    // v starts at 1 at the root and drops by 0.1 per link, reaching 0.1 at the tip.
    float v = 1.0f;
    for (std::size_t index = 0; index + 1 < points.size(); ++index, v -= 0.1f)
    {
        const Vector3& here = points[index].position;
        const Vector3& next = points[index + 1].position;
        corner(here - side, 0.0f, v);
        corner(next - side, 0.0f, v - 0.1f);
        corner(next + side, 1.0f, v - 0.1f);
        corner(here - side, 0.0f, v);
        corner(next + side, 1.0f, v - 0.1f);
        corner(here + side, 1.0f, v);
    }
    return corners;
}

void CandleFlame::Render(Toolbox::Entities::Base::RenderContext* context)
{
    Toolbox::Graphical::StreamingVertexBuffer* buffer = DrawingBuffer();
    Toolbox::Entities::Base::Material* material = UsableMaterial();
    // Nothing is drawn without a usable material, or before the first update has filled the chain.
    if (!context || !buffer || !material || points.empty())
        return;
    // The camera is brought into flame units the same way as the origin in Update, so the side
    // vector is computed in one space.
    std::vector<Vertex> corners = BuildRibbon(context->cameraPosition * (1.0f / scale));
    Korvane::Graphical::GraphicalManager* graphics =
        Toolbox::Entities::Common::ScreenDrawing::Graphics();
    material->Bind(context);
    graphics->SetVertexDeclaration(Korvane::Graphical::Layouts::PositionTexcoord);
    // The points are in the flame's units in the scene's space.
    EffectSupport::BeginSceneRibbon(*context, scale);
    buffer->SetStride(sizeof(Vertex));
    // The corners are copied straight into space reserved in the streaming buffer, whose stride
    // was just set to the 20-byte Vertex.
    std::copy(corners.begin(), corners.end(),
              static_cast<Vertex*>(buffer->Reserve(std::uint32_t(corners.size()), true)));
    buffer->Flush();
    EffectSupport::EndSceneRibbon();
}

bool CandleFlame::IsType(std::u16string_view typeName) const
{
    return typeName == u"CandleFlame" || IEntity::IsType(typeName);
}

} // namespace Corvel::Worlds
