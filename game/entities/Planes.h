#pragma once
// Aircraft crossing the night sky ("Planes"): each is a set of blinking lights (red on
// its left, green on its right, a white flash on each in turn and then at its nose)
// flying straight over the town at 10 to 40 km of height, from the edge of a disc of
// radius 104848.984375 across it until it leaves the disc. A new one appears in a frame
// of dt seconds when dt > "chance" × rand (without "chance": in every frame). Lights
// fade towards the disc's edge.
//
// "settle" (seconds, default 0) runs the sky that long in one-second steps on the first
// update, so a sky shown at once already has its aircraft under way.

#include "game/entities/ProceduralEffect.h"

#include <vector>

namespace Corvel::Worlds
{

class Planes : public ProceduralEffect
{
public:
    static constexpr float Radius = 104848.984375f;
    static constexpr float Speed = 323.52f;
    static constexpr float HalfSize = 0.0029296875f;

    struct Plane
    {
        float x = 0.0f, y = 0.0f;
        float dx = 0.0f, dy = 0.0f;
        float altitude = 0.0f;
        float phase = 0.0f;
    };

    // One light's place on screen (normalised device coordinates) and colour.
    struct Light
    {
        float x, y;
        std::uint32_t colour;
    };

    Planes();

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    // The common properties; "Planes": "chance", "material", "settle".
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void Update(FrameInfo* frameInfo) override;
    void Render(Toolbox::Entities::Base::RenderContext* context) override;
    bool IsType(std::u16string_view typeName) const override;

    // One update of `seconds`.
    void Simulate(float seconds);
    // The lights shown this frame for the view-projection `viewProjection`.
    std::vector<Light> PlaceLights(const Toolbox::Entities::Base::Matrix4& viewProjection) const;

    std::vector<Plane>& GetPlanes() { return planes; }
    float GetChance() const { return chance; }
    float GetSettleSeconds() const { return settleSeconds; }

private:
    void Spawn();

    std::vector<Plane> planes;
    float chance = 5.0f;
    float settleSeconds = 0.0f;
    bool settled = false;
    IRenderSettingsRendable opaque;
};

} // namespace Corvel::Worlds
