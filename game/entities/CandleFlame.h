#pragma once
// A candle flame ("CandleFlame"): a chain of ten points held to the entity's origin,
// pulled upwards, jittered and kept together by a few constraint passes per 10 ms step,
// drawn as a ribbon of the flame material that always faces the camera. The pull
// changes every three seconds on average ("pull" plus up to "pullNoise" either way). On
// its first update the chain runs five seconds of steps, so a flame never grows in view.
//
// The simulation's lengths are the flame's own units: "scale" (default 1) gives the
// size of one unit in the scene, so a flame of scale 0.01 is a candle flame in a room
// measured in metres. The chain follows the origin in those units.

#include "game/entities/ProceduralEffect.h"

#include <array>
#include <vector>

namespace Corvel::Worlds
{

class CandleFlame : public ProceduralEffect
{
public:
    using Vector3 = Toolbox::Entities::Base::Vector3;

    static constexpr int PointCount = 10;
    static constexpr int Iterations = 8;
    static constexpr float Step = 0.01f;
    static constexpr float Stiffness = 0.95f;
    static constexpr float Damping = 0.5f;
    static constexpr float Jitter = 0.1f;
    static constexpr float Width = 1.0f;
    static constexpr float PullInterval = 3.0f;
    // Simulated at once on the first update.
    static constexpr float SettleSeconds = 5.0f;

    struct Point
    {
        Vector3 position;
        Vector3 previous;
        Vector3 scratch;
    };

    // A corner of the ribbon: position (flame units) and texture coordinate.
    struct Vertex
    {
        float x, y, z;
        float u, v;
    };

    CandleFlame();

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    // The common properties; "CandleFlame": "material", "pull", "pullNoise", "scale".
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void Update(FrameInfo* frameInfo) override;
    void Render(Toolbox::Entities::Base::RenderContext* context) override;
    bool IsType(std::u16string_view typeName) const override;

    // Moves the flame on by `seconds` with its origin at `origin` (flame units).
    void Simulate(const Vector3& origin, float seconds);
    // The ribbon's 54 corners for a camera at `camera` (flame units).
    std::vector<Vertex> BuildRibbon(const Vector3& camera) const;

    const std::vector<Point>& GetPoints() const { return points; }
    Vector3 GetPull() const { return pull; }
    Vector3 GetPullNoise() const { return pullNoise; }
    Vector3 GetCurrentPull() const { return currentPull; }
    float GetAccumulator() const { return accumulator; }
    float GetScale() const { return scale; }

private:
    void RunStep(const Vector3& origin);

    std::vector<Point> points;
    float accumulator = 0.0f;
    Vector3 pull{0.0f, 0.35f, 0.0f};
    Vector3 pullNoise{0.0035f, 0.005f, 0.0035f};
    Vector3 currentPull{0.0f, 0.35f, 0.0f};
    float scale = 1.0f;
    IRenderSettingsRendableTransparent transparent;
};

} // namespace Corvel::Worlds
