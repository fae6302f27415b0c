/*
 * Small helpers shared by the game's entities. They cover random values and signed powers, a
 * row-vector transform, and parsing space-separated numbers from XML attributes. They also report
 * problems on standard error, set and restore drawing states for ribbons in scene space, and read
 * a float or text from an event's key-values. None of the functions keeps state, and
 * BeginSceneRibbon and EndSceneRibbon bracket a ribbon's drawing.
 */
#include "game/entities/EffectSupport.h"

#include "core/Random.h"
#include "core/collections/KeyValues.h"
#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/GraphicalManager.h"
#include "toolbox/entities/base/entity/IEntity.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/resources/ModelDrawing.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/common/ScreenDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace Corvel::Worlds::EffectSupport
{

float Random01()
{
    // Dividing by RandomMax maps the generator's whole range onto [0, 1], both ends included.
    return float(Korvane::Core::Random()) / float(Korvane::Core::RandomMax);
}

float SignedPower(float base, float power)
{
    // Raising the magnitude avoids NaN for negative bases; base -8 with power 1/3 gives magnitude
    // 2, returned as -2.
    float magnitude = std::pow(std::fabs(base), power);
    return base < 0.0f ? -magnitude : magnitude;
}

Vector4 Transform(const Vector3& point, float w, const Matrix4& matrix)
{
    const auto& m = matrix.m;
    // The point is a row vector times the matrix, reading m[row][column]; w 1 transforms a point,
    // w 0 a direction.
    return {point.x * m[0][0] + point.y * m[1][0] + point.z * m[2][0] + w * m[3][0],
            point.x * m[0][1] + point.y * m[1][1] + point.z * m[2][1] + w * m[3][1],
            point.x * m[0][2] + point.y * m[1][2] + point.z * m[2][2] + w * m[3][2],
            point.x * m[0][3] + point.y * m[1][3] + point.z * m[2][3] + w * m[3][3]};
}

bool IsNumber(const Vector3& vector)
{
    // Only NaN is rejected; infinite components pass.
    return !std::isnan(vector.x) && !std::isnan(vector.y) && !std::isnan(vector.z);
}

void ParseNumbers(std::u16string_view text, float* values, int count)
{
    // Zero-filling first leaves every value after an early end of the text at 0.
    std::fill_n(values, count, 0.0f);
    for (int index = 0; index < count; ++index)
    {
        // The last value looks for no separator, so everything left, spaces included, goes to
        // ParseFloat whole. Example: "1  2" with count 3 reads 1, then an empty piece as 0, then
        // 2.
        std::size_t space = index < count - 1 ? text.find(u' ') : std::u16string_view::npos;
        std::u16string_view piece = text.substr(0, space);
        values[index] = piece.empty() ? 0.0f : Korvane::Strings::ParseFloat(piece);
        if (space == std::u16string_view::npos)
            break;
        text.remove_prefix(space + 1);
    }
}

Vector3 ParseTriple(std::u16string_view text)
{
    float values[3];
    ParseNumbers(text, values, 3);
    return {values[0], values[1], values[2]};
}

Vector3 TripleAttribute(const Korvane::IO::XmlNode* element, std::u16string_view name,
                        const Vector3& absent)
{
    const std::u16string* text = element ? element->GetAttribute(name) : nullptr;
    return text ? ParseTriple(*text) : absent;
}

Vector3 WorldOrigin(Toolbox::Entities::Base::IEntity& entity)
{
    // The zero point through the world matrix is the world position of the entity's origin.
    return Toolbox::Entities::Base::Matrices::TransformPoint({}, entity.GetWorldMatrix());
}

void Report(Toolbox::Entities::Base::IEntity& entity, std::u16string_view text)
{
    const Toolbox::Entities::Base::OptionalWString& name = entity.GetName();
    // A nameless entity shows empty guillemets; Report itself does not suppress repeats, so
    // callers that report once keep their own record.
    std::u16string line =
        u"Entity \u00AB" + (name ? *name : std::u16string()) + u"\u00BB: " + std::u16string(text);
    std::fprintf(stderr, "%s\n", Korvane::Strings::ToUtf8(line).c_str());
}

void BeginSceneRibbon(Toolbox::Entities::Base::RenderContext& context, float scale)
{
    using Korvane::Graphical::ClientState;
    Korvane::Graphical::GraphicalManager* graphics =
        Toolbox::Entities::Common::ScreenDrawing::Graphics();
    graphics->SetState(ClientState::ColourVertex, 1);
    graphics->SetState(ClientState::AlphaBlendEnable, 1);
    graphics->SetState(ClientState::Lighting, 0);
    graphics->SetState(ClientState::CullMode, Toolbox::Entities::Base::ModelDrawing::NoCulling);
    graphics->SetState(ClientState::DepthWriteEnable, 0);
    // Without a device only the client states change, and the world transform stays as it was.
    if (Korvane::GPU::Device* device = context.GetDevice())
        device->SetTransform(Korvane::GPU::TransformType::World,
                             Toolbox::Entities::Base::Matrices::Scaling(scale) *
                                 context.GetSceneMatrix());
}

void EndSceneRibbon()
{
    using Korvane::Graphical::ClientState;
    Korvane::Graphical::GraphicalManager* graphics =
        Toolbox::Entities::Common::ScreenDrawing::Graphics();
    // Only culling and depth writes are restored; vertex colour, alpha blending and lighting stay
    // as BeginSceneRibbon set them.
    graphics->SetState(ClientState::CullMode,
                       Toolbox::Entities::Base::ModelDrawing::DefaultCulling);
    graphics->SetState(ClientState::DepthWriteEnable, 1);
}

float EventFloat(Korvane::Collections::KeyValues* values, std::string_view key, float absent)
{
    if (std::optional<float> value = Toolbox::Entities::Common::EntityValues::Float(values, key))
        return *value;
    // Covers a values node that is itself the entry; GetFloat with an empty key then reads its own
    // value.
    if (values && values->Name() == key && values->HasValue())
        return values->GetFloat({}, absent);
    return absent;
}

std::optional<std::u16string> EventText(Korvane::Collections::KeyValues* values,
                                        std::string_view key)
{
    if (std::optional<std::u16string> text =
            Toolbox::Entities::Common::EntityValues::Text(values, key))
        return text;
    // Only a node named exactly `key` that carries a value of its own is used as the fallback;
    // anything else gives no text.
    if (!values || values->Name() != key || !values->HasValue())
        return std::nullopt;
    // A lone entry: read through a root that holds a copy of it.
    Korvane::Collections::KeyValues root;
    root.AppendChild(values->Clone());
    return Toolbox::Entities::Common::EntityValues::Text(&root, key);
}

} // namespace Corvel::Worlds::EffectSupport
