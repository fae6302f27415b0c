#pragma once
// What the game's entities share: the engine's random numbers as values in [0, 1], the
// signed power their formulas use, points projected by the frame's view-projection,
// the "x y z" triples of their XML, and problems reported on standard error (the engine
// keeps no log file) once per entity and cause.

#include "toolbox/geometry/Geometry.h"

#include <optional>
#include <string>
#include <string_view>

namespace Toolbox::Entities::Base
{
class IEntity;
class RenderContext;
} // namespace Toolbox::Entities::Base

namespace Toolbox::Graphical
{
class StreamingVertexBuffer;
}

namespace Korvane::IO
{
class XmlNode;
}

namespace Corvel::Worlds::EffectSupport
{

using Toolbox::Entities::Base::Matrix4;
using Toolbox::Entities::Base::Vector3;

struct Vector4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// Korvane::Core::Random() ÷ 32767: uniform in [0, 1].
float Random01();
// sign(base) × |base|^power.
float SignedPower(float base, float power);
// (x, y, z, w) × M.
Vector4 Transform(const Vector3& point, float w, const Matrix4& matrix);
bool IsNumber(const Vector3& vector);
// `count` numbers separated by single spaces into `values`; a missing or empty one reads
// 0, and what follows the last one's space is part of the last one.
void ParseNumbers(std::u16string_view text, float* values, int count);
// Three numbers separated by single spaces; a missing or empty one reads 0.
Vector3 ParseTriple(std::u16string_view text);
// The attribute as a triple, or `absent` when the element or the attribute is missing.
Vector3 TripleAttribute(const Korvane::IO::XmlNode* element, std::u16string_view name,
                        const Vector3& absent);
// The entity's world origin.
Vector3 WorldOrigin(Toolbox::Entities::Base::IEntity& entity);
// Writes "<what> «<entity name>»: <text>" to standard error.
void Report(Toolbox::Entities::Base::IEntity& entity, std::u16string_view text);

// The drawing states of a ribbon in the scene (vertex colours, alpha blending, no
// lighting, both faces, no depth writes) and its world transform: the scene's space,
// scaled by `scale`. The caller binds its material or blending and vertex layout.
void BeginSceneRibbon(Toolbox::Entities::Base::RenderContext& context, float scale);
// Culling and depth writes as the other drawings expect them again.
void EndSceneRibbon();

} // namespace Corvel::Worlds::EffectSupport

namespace Korvane::Collections
{
class KeyValues;
}

namespace Corvel::Worlds::EffectSupport
{

// The event value `key` as a float: the entry of that name under `values`, or `values`
// itself when it is a lone entry of that name; `absent` otherwise.
float EventFloat(Korvane::Collections::KeyValues* values, std::string_view key, float absent);
// The same for a text; nothing when there is no such entry.
std::optional<std::u16string> EventText(Korvane::Collections::KeyValues* values,
                                        std::string_view key);

} // namespace Corvel::Worlds::EffectSupport
