/*
 * Reads a star field's settings from XML, places the stars once the entity is initialised, and
 * draws them every frame. LoadXml sets the count, curve, brightness and sky area. Initialise then
 * calls PlaceStars, which draws random directions on the upper half of the sphere, keeps only
 * those that Keeps accepts, and stops after a bounded number of tries. Render projects each stored
 * star through the camera and draws three jittered quads per star, one for each colour channel.
 * The star list changes only inside PlaceStars, and Render only reads it.
 */
#include "game/entities/Stars.h"

#include "core/strings/String.h"
#include "game/entities/EffectSupport.h"
#include "game/entities/SkyDrawing.h"
#include "io/XmlNode.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/common/EntityValues.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Corvel::Worlds
{

using EffectSupport::Random01;
using Toolbox::Entities::Common::EntityValues::FindChild;
using Toolbox::Entities::Common::EntityValues::FloatAttribute;

namespace
{

// A namespace-scope object that ties the type name "Stars" to this class through the entity
// factory.
Toolbox::Entities::Base::Technical::EntityFactory<Stars> factory(u"Stars");

// Turns degrees into radians; for example, 90 degrees becomes about 1.5708.
constexpr float Radians = std::numbers::pi_v<float> / 180.0f;

// "from to upper lower" in degrees; missing pieces read 0.
Stars::Area ParseArea(std::u16string_view text)
{
    // Up to four numbers are read. For example, "0 180 45 10" gives from 0, to π, upper π/4 and
    // lower about 0.1745.
    float values[4];
    EffectSupport::ParseNumbers(text, values, 4);
    return {values[0] * Radians, values[1] * Radians, values[2] * Radians, values[3] * Radians};
}

} // namespace

Stars::Stars()
{
    // The settings object is a member, so the pointer stays valid as long as the entity lives.
    SetRenderSettings(&opaque);
    // The default is from 0 to 360 degrees and from the horizon up to 90 degrees. With these
    // bounds Keeps accepts every direction with y from 0 to 1 whose z is not exactly 0.
    area = {0.0f, 360.0f * Radians, 90.0f * Radians, 0.0f};
}

bool Stars::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                        KeyValues* values)
{
    // The table is built once and shared by every Stars. Events it does not handle fall through to
    // IEntity.
    static const Toolbox::Entities::Base::EventTable<Stars> table{};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void Stars::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    // The base reads the common properties first. `own` may be null, which the area read below
    // checks for.
    IEntity::LoadXml(element, loading);
    XmlNode* own = FindChild(element, u"Stars");
    ReadMaterialPath(own);
    // A negative count asks for no stars.
    count = std::int32_t(std::clamp<std::int64_t>(
        Toolbox::Entities::Common::EntityValues::NumeralAttribute(own, u"count", 10, DefaultCount),
        0, 1 << 20));
    // The count is clamped as a 64-bit value before narrowing, so huge values cannot wrap. For
    // example, 2000000 becomes 1048576.
    curve = FloatAttribute(own, u"curve", 1.0f);
    brightness = FloatAttribute(own, u"brightness", 1.0f);
    // The area is replaced only when the attribute is present; otherwise the constructor's default
    // stays.
    if (const std::u16string* text = own ? own->GetAttribute(u"area") : nullptr)
        area = ParseArea(*text);
}

void Stars::Initialise(LoadingInterface* loading)
{
    // The base runs first, and the stars are placed here, so they exist before the first Render.
    ProceduralEffect::Initialise(loading);
    PlaceStars();
}

// For a unit vector, y is the sine of its height above the horizon. first and second are the
// horizontal part projected on the directions of the compass angles from and to. When the bounds
// are less than 90 degrees apart (cosine positive), either test passing keeps the direction;
// otherwise both must pass. For example, with from 0 and to π, the projections are z and -z, so
// only z < 0 is kept.
bool Stars::Keeps(const Vector3& v) const
{
    // For example, upper 90 and lower 0 degrees give sines of 1 and 0, which keeps y from 0 to 1.
    if (v.y > std::sin(area.upper) || v.y < std::sin(area.lower))
        return false;
    float first = v.z * std::cos(area.from) + v.x * std::sin(area.from);
    float second = v.z * std::cos(area.to) + v.x * std::sin(area.to);
    if (std::cos(area.to - area.from) > 0.0f)
        return first < 0.0f || second > 0.0f;
    return first < 0.0f && second > 0.0f;
}

void Stars::PlaceStars()
{
    // Clearing both lets a repeated call start fresh, and GetTries then counts only this run.
    stars.clear();
    tries = 0;
    // The product is 64-bit: 1048576 stars × 10000 tries is about 1.05e10, which overflows 32
    // bits.
    const std::int64_t limit = std::int64_t(count) * TriesPerStar;
    while (std::int32_t(stars.size()) < count)
    {
        if (tries >= limit)
        {
            // The stars placed so far are kept, and the report gives their number against the
            // count asked for.
            EffectSupport::Report(*this,
                                  u"the sky area keeps (almost) no direction; " +
                                      Korvane::Strings::FromUtf8(std::to_string(stars.size())) +
                                      u" of " + Korvane::Strings::FromUtf8(std::to_string(count)) +
                                      u" stars were placed.");
            break;
        }
        ++tries;
        float x = Random01() - 0.5f;
        // x and z are centred on zero, but y is only scaled, not shifted, so every direction drawn
        // lies on the upper half.
        float y = Random01() * 0.5f;
        float z = Random01() - 0.5f;
        Vector3 direction = Vector3{x, y, z}.Normalised();
        if (!Keeps(direction))
            continue;
        Star star;
        // Each position lies on the sphere of radius Distance (100).
        star.position = direction * Distance;
        // The intensity is not clamped here; StarColour clamps it when the star is drawn. For
        // example, a power result of 0.5 with brightness 2 gives 256, which is drawn as 255.
        star.intensity =
            std::int32_t(EffectSupport::SignedPower(Random01(), curve) * brightness * 256.0f);
        stars.push_back(star);
    }
}

std::optional<std::pair<float, float>>
Stars::Project(const Star& star, const Toolbox::Entities::Base::RenderContext& context)
{
    // The camera position is added, so the stars stay at a fixed distance around the camera and
    // never come nearer as it moves.
    EffectSupport::Vector4 p = EffectSupport::Transform(star.position + context.cameraPosition,
                                                        1.0f, context.viewProjection);
    // !(p.z > 0) also rejects NaN. A zero w would make the division below undefined.
    if (!(p.z > 0.0f) || p.w == 0.0f)
        return std::nullopt;
    return std::pair<float, float>(p.x / p.w, p.y / p.w);
}

std::uint32_t Stars::StarColour(std::int32_t intensity, int pass)
{
    // The intensity is clamped to 0..255 and shifted into its channel byte, with alpha full. For
    // example, intensity 300 in pass 1 gives 0xFF00FF00.
    std::uint32_t channel = std::uint32_t(std::clamp(intensity, 0, 255));
    return 0xFF000000u | channel << (8 * pass);
}

void Stars::Render(Toolbox::Entities::Base::RenderContext* context)
{
    Toolbox::Graphical::StreamingVertexBuffer* buffer = DrawingBuffer();
    Toolbox::Entities::Base::Material* material = UsableMaterial();
    // A zero width would divide by zero below. A material path whose material is not usable draws
    // nothing.
    if (!context || !buffer || stars.empty() || context->viewportWidth <= 0 ||
        (GetMaterialPath() && !material))
        return;
    // An aspect of 0 falls back to 1 so the divisions below stay defined.
    const float aspect = context->aspect != 0.0f ? context->aspect : 1.0f;
    // Device coordinates span 2 across the viewport, so this half-size makes quads about 5.5
    // pixels wide. For example, a width of 1100 gives 0.005. Dividing by the aspect keeps them
    // square on screen.
    const float half = 5.5f / float(context->viewportWidth);
    SkyDrawing drawing(*context, *buffer, material);
    for (const Star& star : stars)
    {
        std::optional<std::pair<float, float>> place = Project(star, *context);
        if (!place)
            continue;
        auto [x, y] = *place;
        for (int pass = 0; pass < 3; ++pass)
        {
            // The offsets reach at most ±0.3 of the half-size. Fresh random values in every pass
            // and every frame split the three colour quads slightly apart.
            float jitterX = (Random01() - 0.5f) * 0.6f * half / aspect;
            float jitterY = (Random01() - 0.5f) * 0.6f * half;
            float cx = x + jitterX, cy = y + jitterY;
            drawing.Quad(cx - half / aspect, cy - half, cx + half / aspect, cy + half,
                         StarColour(star.intensity, pass));
        }
    }
}

// The type name is checked against "Stars" first, then the base classes' names.
bool Stars::IsType(std::u16string_view typeName) const
{
    return typeName == u"Stars" || IEntity::IsType(typeName);
}

} // namespace Corvel::Worlds
