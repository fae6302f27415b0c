#pragma once
// Timed colour layers over the whole picture ("Fader"): fade to a colour, multiply,
// subtract and add, each with a current and a target colour (amount, red, green, blue),
// under one opacity. "FadeTo" sets targets (and a time to reach them), "SetFadeProperties"
// and the XML "settings" set current values; both may name "current..." or "target..."
// values explicitly. During a fade every value moves linearly towards its target over
// the scaled frame time.
//
// Drawn last in the post pass (priority 2147483647) in pixel coordinates, inset by
// "Inset" pixels on every side.

#include "toolbox/entities/base/entity/IEntity.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Toolbox::Graphical
{
class StreamingVertexBuffer;
}

namespace Toolbox::Entities::Common
{

class Fader : public Base::IEntity
{
public:
    static constexpr std::int32_t Priority = 2147483647;

    enum Layer : std::uint8_t
    {
        Multiply = 0,
        Fade = 1,
        Subtract = 2,
        Add = 3,
    };

    // Amount, red, green, blue.
    using Colour = std::array<float, 4>;

    // One layer as Render draws it: its blend and its packed vertex colour.
    struct LayerDraw
    {
        Layer layer;
        std::uint32_t blendOperation; // the graphical manager's codes
        std::uint32_t sourceBlend;
        std::uint32_t destinationBlend;
        std::uint32_t colour;
    };

    Fader();

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    void Initialise(LoadingInterface* loading) override;
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void LoadResources(LoadingInterface* loading) override;
    // Advances a running fade.
    void ScheduledUpdate(FrameInfo* frameInfo) override;
    // The fader pushes no matrix.
    void BeginRender(Base::RenderContext* context) override;
    void EndRender(Base::RenderContext* context) override;
    void Render(Base::RenderContext* context) override;
    bool IsType(std::u16string_view typeName) const override;

    // "FadeTo": plain keys set the targets.
    virtual void OnFadeTo(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    // "SetFadeProperties": plain keys set the current values.
    virtual void OnSetFadeProperties(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    virtual void ApplyFadeProperties(bool asTargets, KeyValues* values);
    virtual void SetLayerColour(bool target, std::uint8_t layer, const Colour& colour);

    // The layers Render draws now, in drawing order (none while the opacity is 0).
    std::vector<LayerDraw> PlanLayers() const;

    const Colour& GetCurrentColour(Layer layer) const { return current[layer]; }
    const Colour& GetTargetColour(Layer layer) const { return target[layer]; }
    float GetOpacity() const { return opacity; }
    float GetTargetOpacity() const { return targetOpacity; }
    float GetTimeLeft() const { return timeLeft; }
    std::int32_t GetInset() const { return inset; }
    bool IsFading() const { return timeLeft > 0.0f; }

private:
    std::array<Colour, 4> current;
    std::array<Colour, 4> target;
    float opacity = 0.0f;
    float targetOpacity = 0.0f;
    float timeLeft = 0.0f;
    std::int32_t inset = 0;
    Graphical::StreamingVertexBuffer* quads = nullptr;
    IRenderSettingsRendablePost post{Priority};
};

} // namespace Toolbox::Entities::Common
