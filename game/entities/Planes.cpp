/*
 * Simulates and draws the aircraft lights. Update runs Simulate, which moves each plane along its
 * heading, drops those beyond Radius and may Spawn a new one at the edge heading inwards. Render
 * asks PlaceLights to project each plane's lights into normalised device coordinates for this
 * frame's view-projection, then draws each light as a small quad through SkyDrawing. The plane
 * list is the state that update and render share.
 */
#include "game/entities/Planes.h"

#include "io/XmlNode.h"
#include "game/entities/EffectSupport.h"
#include "game/entities/SkyDrawing.h"
#include "toolbox/entities/base/EventTable.h"
#include "toolbox/entities/base/RenderContext.h"
#include "toolbox/entities/base/technical/EntityFactory.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/interfaces/FrameInfo.h"

#include <algorithm>
#include <cmath>

namespace Corvel::Worlds
{

using EffectSupport::Random01;
using Toolbox::Entities::Base::Vector3;
using Toolbox::Entities::Common::EntityValues::FindChild;
using Toolbox::Entities::Common::EntityValues::FloatAttribute;

namespace
{

Toolbox::Entities::Base::Technical::EntityFactory<Planes> factory(u"Planes");

// A random direction in the plane, of length 1.
void RandomDirection(float& x, float& y)
{
    // Each component is drawn from −0.5..0.5 before scaling to length 1; z stays 0, so only x and
    // y are used.
    Vector3 direction = Vector3{Random01() - 0.5f, Random01() - 0.5f, 0.0f}.Normalised();
    x = direction.x;
    y = direction.y;
}

} // namespace

Planes::Planes()
{
    SetRenderSettings(&opaque);
}

bool Planes::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values)
{
    static const Toolbox::Entities::Base::EventTable<Planes> table{};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void Planes::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    XmlNode* own = FindChild(element, u"Planes");
    ReadMaterialPath(own);
    chance = FloatAttribute(own, u"chance", 0.0f);
    // A negative "settle" counts as 0, so no settling is done.
    settleSeconds = std::max(0.0f, FloatAttribute(own, u"settle", 0.0f));
}

void Planes::Update(FrameInfo* frameInfo)
{
    if (!settled)
    {
        // The flag is set before the loop, so settling runs once. Example: settle 2.5 runs steps
        // of 1, 1 and 0.5 seconds.
        settled = true;
        for (float left = settleSeconds; left > 0.0f; left -= 1.0f)
            Simulate(std::min(left, 1.0f));
    }
    // Without frame info the step is 0 seconds, which Simulate ignores, so nothing moves or
    // spawns.
    Simulate(frameInfo ? frameInfo->GetFrameTime() : 0.0f);
}

void Planes::Simulate(float seconds)
{
    if (seconds == 0.0f)
        return;
    for (Plane& plane : planes)
    {
        plane.phase += seconds;
        // Phase counts seconds around the one-second blink cycle that PlaceLights reads.
        if (plane.phase > 1.0f)
            plane.phase -= 1.0f;
        plane.x += plane.dx * seconds * Speed;
        plane.y += plane.dy * seconds * Speed;
    }
    // Erasing comes before spawning, so a new plane, which starts about Radius from the centre,
    // moves inwards before it is first tested.
    std::erase_if(planes, [](const Plane& plane) { return std::hypot(plane.x, plane.y) > Radius; });
    // Example: with chance 5 and a 0.02 s frame, a plane appears only when Random01 returns below
    // 0.004. With chance 0, every positive step spawns one.
    if (seconds > chance * Random01())
        Spawn();
}

void Planes::Spawn()
{
    Plane plane;
    float startX, startY;
    RandomDirection(startX, startY);
    plane.x = startX * Radius;
    plane.y = startY * Radius;
    // For Random01 in 0..1, the altitude falls between 10000 and 40000.
    plane.altitude = Random01() * 30000.0f + 10000.0f;
    // Inwards, or along the edge.
    do
        RandomDirection(plane.dx, plane.dy);
    while (plane.dx * startX + plane.dy * startY > 0.0f);
    // Phase 0 starts the cycle with the left light flashing white.
    plane.phase = 0.0f;
    planes.push_back(plane);
}

std::vector<Planes::Light> Planes::PlaceLights(const Toolbox::Entities::Base::Matrix4& viewProjection) const
{
    std::vector<Light> lights;
    for (const Plane& plane : planes)
    {
        // The plane's y goes into world z, and its altitude into world y.
        EffectSupport::Vector4 centre = EffectSupport::Transform({plane.x, plane.altitude, plane.y}, 1.0f, viewProjection);
        // A plane whose centre has a clip z not above 0 (a NaN fails this test too), or a w of 0,
        // gets no lights this frame.
        if (!(centre.z > 0.0f) || centre.w == 0.0f)
            continue;
        auto project = [&](const Vector3& point) {
            EffectSupport::Vector4 p = EffectSupport::Transform(point, 1.0f, viewProjection);
            return std::pair<float, float>(p.x / p.w, p.y / p.w);
        };
        // (−dy, dx) is the heading turned a quarter turn, so the two wing lights sit 30 units
        // either side of the centre.
        auto left = project({plane.x - 30.0f * plane.dy, plane.altitude, plane.y + 30.0f * plane.dx});
        auto right = project({plane.x + 30.0f * plane.dy, plane.altitude, plane.y - 30.0f * plane.dx});
        // The nose: 40 units ahead of the centre.
        auto nose = project({plane.x + 40.0f * plane.dx, plane.altitude, plane.y + 40.0f * plane.dy});

        // fade is 1 at the centre and 0 at Radius. Example: halfway out, dim is 75 and white is
        // 150.
        float fade = 1.0f - std::hypot(plane.x, plane.y) / Radius;
        std::uint32_t dim = std::uint32_t(std::max(0.0f, 150.0f * fade));
        std::uint32_t green = 0xFF000000u + (dim << 8);
        std::uint32_t red = 0xFF000000u + (dim << 16);
        // Multiplying by 0x010101 copies the level into each of the three low bytes; the top byte
        // is 0xFF in all three colours.
        std::uint32_t white = 0xFF000000u + std::min<std::uint32_t>(255u, std::uint32_t(std::max(0.0f, 300.0f * fade))) * 0x010101u;
        // Blink order by phase: below 0.2 the left light is white, from 0.2 to 0.4 the right one
        // is, from 0.4 to 0.6 the nose light is added, and otherwise only red and green show.
        lights.push_back({left.first, left.second, plane.phase < 0.2f ? white : red});
        lights.push_back({right.first, right.second, plane.phase >= 0.2f && plane.phase < 0.4f ? white : green});
        if (plane.phase >= 0.4f && plane.phase < 0.6f)
            lights.push_back({nose.first, nose.second, white});
    }
    return lights;
}

void Planes::Render(Toolbox::Entities::Base::RenderContext* context)
{
    Toolbox::Graphical::StreamingVertexBuffer* buffer = DrawingBuffer();
    Toolbox::Entities::Base::Material* material = UsableMaterial();
    // With a material named but not usable, nothing is drawn; with none named, the quads are drawn
    // with texture stage 0 cleared.
    if (!context || !buffer || planes.empty() || (GetMaterialPath() && !material))
        return;
    std::vector<Light> lights = PlaceLights(context->viewProjection);
    if (lights.empty())
        return;
    // The horizontal half-size is divided by the aspect; an aspect of 0 is taken as 1 so that
    // division cannot be by zero.
    const float aspect = context->aspect != 0.0f ? context->aspect : 1.0f;
    // The states and transforms hold until drawing goes out of scope at the end of Render, when
    // its destructor flushes the quads and restores the frame.
    SkyDrawing drawing(*context, *buffer, material);
    for (const Light& light : lights)
        drawing.Quad(light.x - HalfSize / aspect, light.y - HalfSize, light.x + HalfSize / aspect, light.y + HalfSize,
                     light.colour);
}

bool Planes::IsType(std::u16string_view typeName) const
{
    return typeName == u"Planes" || IEntity::IsType(typeName);
}

} // namespace Corvel::Worlds
