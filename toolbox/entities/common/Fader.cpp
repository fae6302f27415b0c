/*
 * Full-screen colour overlay entity with four layers (multiply, fade, subtract, add), each holding
 * a current and a target colour, under one opacity. LoadXml and the "SetFadeProperties" and
 * "FadeTo" events all go through ApplyFadeProperties and then ask for a scheduled update.
 * ScheduledUpdate moves every current value towards its target over the remaining fade time.
 * Render draws one inset rectangle per visible layer with the blend states PlanLayers picks.
 * Colours keep the constructor's −1 marker until LoadXml resolves them.
 */
#include "toolbox/entities/common/Fader.h"

#include "core/collections/KeyValues.h"
#include "core/resources/Resource.h"
#include "core/strings/Numerals.h"
#include "io/XmlNode.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/VertexLayouts.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/common/ScreenDrawing.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/graphical/StreamingVertexBuffer.h"

#include <algorithm>
#include <memory>

namespace Toolbox::Entities::Common
{

using Korvane::Graphical::ClientState;
namespace BlendFactor = Korvane::Graphical::BlendFactor;

namespace
{

// Namespace-scope EntityFactory for Fader under the name "Fader".
Base::Technical::EntityFactory<Fader> factory(u"Fader");

// Blend-operation values that PlanLayers hands to the graphical manager.
constexpr std::uint32_t BlendAdd = 1;
constexpr std::uint32_t BlendReverseSubtract = 3;

// Keys by layer index (multiply, fade, subtract, add).
constexpr const char* PlainKeys[4] = {"MultiplyColour", "FadeColour", "SubtractColour", "AddColour"};
// Same layer order as PlainKeys, so one index names one layer in all three tables.
constexpr const char* CurrentKeys[4] = {"currentMultiplyColour", "currentFadeColour", "currentSubtractColour",
                                        "currentAddColour"};
constexpr const char* TargetKeys[4] = {"targetMultiplyColour", "targetFadeColour", "targetSubtractColour",
                                       "targetAddColour"};

bool IsUnset(const Fader::Colour& colour)
{
    // All four components at −1 is the constructor's unset marker; ParseColour only yields values
    // from 0 to 1.
    return colour[0] == -1.0f && colour[1] == -1.0f && colour[2] == -1.0f && colour[3] == -1.0f;
}

// AARRGGBB text as amount, red, green, blue.
Fader::Colour ParseColour(const std::u16string& text)
{
    // The hex numeral is cut to 32 bits, one byte per component. Example: "80FF0000" gives amount
    // 128/255 ≈ 0.502, red 1, green 0, blue 0.
    auto value = std::uint32_t(Korvane::Strings::ParseNumeral(text, 16));
    return {float((value >> 24) & 0xFF) / 255.0f, float((value >> 16) & 0xFF) / 255.0f,
            float((value >> 8) & 0xFF) / 255.0f, float(value & 0xFF) / 255.0f};
}

} // namespace

Fader::Fader()
{
    for (Colour& colour : current)
        colour.fill(-1.0f);
    for (Colour& colour : target)
        colour.fill(-1.0f);
}

bool Fader::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values)
{
    static const Base::EventTable<Fader> table{{"FadeTo", &Fader::OnFadeTo},
                                               {"SetFadeProperties", &Fader::OnSetFadeProperties}};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void Fader::Initialise(LoadingInterface* loading)
{
    // Drawn in the post pass at Priority; without a resource manager, quads stays null and Render
    // draws nothing.
    SetRenderSettings(&post);
    if (loading && loading->resourceMan)
        quads = loading->resourceMan->GetStreamingVertexBuffer();
}

void Fader::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    XmlNode* own = EntityValues::FindChild(element, u"Fader");
    const std::u16string* settings = own ? own->GetAttribute(u"settings") : nullptr;
    if (settings && !settings->empty())
    {
        std::unique_ptr<KeyValues> tree(KeyValues::ParseText(*settings, true));
        // Settings are applied as current values, as for "SetFadeProperties"; the parsed tree is
        // freed when this block ends.
        OnSetFadeProperties(nullptr, nullptr, tree.get());
    }
    for (std::size_t layer = 0; layer < 4; ++layer)
    {
        // Current is resolved first, so an unset target copies the resolved current colour and
        // that layer does not fade.
        if (IsUnset(current[layer]))
            current[layer] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (IsUnset(target[layer]))
            target[layer] = current[layer];
    }
}

void Fader::LoadResources(LoadingInterface*) {}

void Fader::OnFadeTo(FrameInfo*, IEntity*, KeyValues* values)
{
    ApplyFadeProperties(true, values);
    // Asked for even without a "FadeTime"; ScheduledUpdate does nothing while the time left is 0.
    SetScheduledUpdateDelay(0);
}

void Fader::OnSetFadeProperties(FrameInfo*, IEntity*, KeyValues* values)
{
    ApplyFadeProperties(false, values);
    SetScheduledUpdateDelay(0);
}

void Fader::ApplyFadeProperties(bool asTargets, KeyValues* values)
{
    if (!values)
        return;
    // Table order: plain keys first, so "current..." and "target..." override them.
    for (std::uint8_t layer = 0; layer < 4; ++layer)
        if (auto text = EntityValues::Text(values, PlainKeys[layer]))
            SetLayerColour(asTargets, layer, ParseColour(*text));
    // Explicit current and target keys run after the plain ones and override them. Example:
    // "FadeTo" with "FadeColour" and "currentFadeColour" sets the fade target from the first and
    // the current fade colour from the second.
    for (std::uint8_t layer = 0; layer < 4; ++layer)
        if (auto text = EntityValues::Text(values, CurrentKeys[layer]))
            SetLayerColour(false, layer, ParseColour(*text));
    for (std::uint8_t layer = 0; layer < 4; ++layer)
        if (auto text = EntityValues::Text(values, TargetKeys[layer]))
            SetLayerColour(true, layer, ParseColour(*text));
    // A missing entry leaves the value as it was; an entry without a value gives 0.
    if (auto value = EntityValues::Float(values, "Opacity"))
        (asTargets ? targetOpacity : opacity) = *value;
    if (auto value = EntityValues::Float(values, "currentOpacity"))
        opacity = *value;
    if (auto value = EntityValues::Float(values, "targetOpacity"))
        targetOpacity = *value;
    // Without "FadeTime" the time left carries on; if it was 0, new targets are not approached
    // until one arrives.
    if (auto value = EntityValues::Float(values, "FadeTime"))
        timeLeft = *value;
    if (auto text = EntityValues::Text(values, "Inset"))
        inset = std::int32_t(Korvane::Strings::ParseNumeral(*text, 10));
}

void Fader::SetLayerColour(bool toTarget, std::uint8_t layer, const Colour& colour)
{
    // Layers outside 0 to 3 are ignored.
    if (layer >= 4)
        return;
    (toTarget ? target : current)[layer] = colour;
}

void Fader::ScheduledUpdate(FrameInfo* frameInfo)
{
    if (timeLeft == 0.0f)
        return;
    float dt = frameInfo ? frameInfo->GetFrameTime() : 0.0f;
    // Share is the fraction of the remaining distance covered this frame, which keeps the motion
    // linear. Example: time left 2 and dt 0.5 move 0 towards 1 by a quarter to 0.25, leaving 1.5;
    // the next dt of 0.5 moves a third of 0.75, reaching 0.5. When dt equals the time left, share
    // is 1 and the values land exactly on target.
    float share = dt / timeLeft;
    // A negative time left (from a negative "FadeTime") counts as already over.
    if (share > 1.0f || timeLeft < 0.0f)
    {
        // Snap to every target at once and end the fade.
        current = target;
        opacity = targetOpacity;
        timeLeft = 0.0f;
    }
    else
    {
        for (std::size_t layer = 0; layer < 4; ++layer)
            for (std::size_t component = 0; component < 4; ++component)
                current[layer][component] += share * (target[layer][component] - current[layer][component]);
        opacity += share * (targetOpacity - opacity);
        timeLeft -= dt;
    }
    // Another update is asked for only while time remains.
    if (timeLeft > 0.0f)
        SetScheduledUpdateDelay(0);
}

void Fader::BeginRender(Base::RenderContext*) {}

void Fader::EndRender(Base::RenderContext*) {}

std::vector<Fader::LayerDraw> Fader::PlanLayers() const
{
    std::vector<LayerDraw> draws;
    if (opacity == 0.0f)
        return draws;
    // Clamped to 0..1 and truncated to 0..255; 0.5 gives 127.
    auto component = [](float value) { return std::uint32_t(std::clamp(value, 0.0f, 1.0f) * 255.0f); };
    auto rgb = [&](float red, float green, float blue) {
        // Packed as 0x00RRGGBB; the fade layer adds its alpha above this.
        return component(red) << 16 | component(green) << 8 | component(blue);
    };
    // The drawing order is subtract, multiply, add, fade, not the layer order; a layer with amount
    // 0 or less is not drawn.
    const Colour& subtract = current[Subtract];
    if (subtract[0] > 0.0f)
    {
        float scale = opacity * subtract[0];
        // Reverse subtraction with One and One factors takes the colour, scaled by opacity ×
        // amount, away from the picture.
        draws.push_back({Subtract, BlendReverseSubtract, BlendFactor::One, BlendFactor::One,
                         rgb(subtract[1] * scale, subtract[2] * scale, subtract[3] * scale)});
    }
    const Colour& multiply = current[Multiply];
    if (multiply[0] > 0.0f)
    {
        // Multiplies the picture by the colour blended towards white by the unused share. Example:
        // opacity 1, amount 0.5 and channel 0 give keep 0.5 and 0 + 0.5 × 1 = 0.5, halving that
        // channel.
        float keep = 1.0f - opacity * multiply[0];
        auto channel = [&](float c) { return c + keep * (1.0f - c); };
        // DestinationColour and Zero multiply the picture by the vertex colour.
        draws.push_back({Multiply, BlendAdd, BlendFactor::DestinationColour, BlendFactor::Zero,
                         rgb(channel(multiply[1]), channel(multiply[2]), channel(multiply[3]))});
    }
    const Colour& add = current[Add];
    if (add[0] > 0.0f)
    {
        // Adds the colour scaled by amount × opacity.
        float scale = add[0] * opacity;
        draws.push_back({Add, BlendAdd, BlendFactor::One, BlendFactor::One,
                         rgb(add[1] * scale, add[2] * scale, add[3] * scale)});
    }
    const Colour& fade = current[Fade];
    // The fade colour stays unscaled; opacity × amount becomes the alpha, and source-alpha
    // blending mixes it over the picture, covering it fully at 1.
    if (fade[0] > 0.0f)
        draws.push_back({Fade, BlendAdd, BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha,
                         component(opacity * fade[0]) << 24 | rgb(fade[1], fade[2], fade[3])});
    return draws;
}

void Fader::Render(Base::RenderContext* context)
{
    Korvane::Graphical::GraphicalManager* graphics = ScreenDrawing::Graphics();
    // Nothing is drawn until the streaming buffer is loaded, nor while opacity is 0.
    if (!quads || quads->GetState() != Korvane::Resources::Resource::Loaded || opacity == 0.0f || !graphics ||
        !context)
        return;
    // Plain coloured quads without lighting, depth or texture, in pixel coordinates.
    graphics->SetState(ClientState::ColourVertex, 1);
    graphics->SetState(ClientState::AlphaBlendEnable, 1);
    graphics->SetState(ClientState::Lighting, 0);
    graphics->SetState(ClientState::DepthTestEnable, 0);
    graphics->SetState(ClientState::DepthWriteEnable, 0);
    graphics->SetState(ClientState::CullMode, 3);
    ScreenDrawing::SetPixelTransforms(context);
    graphics->SetVertexDeclaration(Korvane::Graphical::Layouts::PositionColour);
    graphics->SetTexture(0, nullptr);

    // One rectangle from the inset to the viewport size minus the inset on each axis, with small
    // fixed offsets at the edges; y0 equals x0.
    float x0 = float(inset) - 0.99f, y0 = x0;
    float x1 = float(context->viewportWidth) - 0.001f - float(inset);
    float y1 = float(context->viewportHeight) - 0.001f - float(inset);
    // Each layer sets its own blend states before drawing the same rectangle.
    for (const LayerDraw& draw : PlanLayers())
    {
        graphics->SetState(ClientState::BlendOperation, draw.blendOperation);
        graphics->SetState(ClientState::SourceBlend, draw.sourceBlend);
        graphics->SetState(ClientState::DestinationBlend, draw.destinationBlend);
        ScreenDrawing::DrawColouredRectangle(*quads, x0, y0, x1, y1, draw.colour);
    }
}

bool Fader::IsType(std::u16string_view typeName) const
{
    return typeName == u"Fader" || IEntity::IsType(typeName);
}

} // namespace Toolbox::Entities::Common
