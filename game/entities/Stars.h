#pragma once
// The star field of a night sky ("Stars"): "count" points on the upper half of a sphere
// of radius 100 around the camera, kept only inside an area of the sky ("area": from
// and to, the compass angles that bound it; upper and lower, the heights above the
// horizon; in degrees), each with a brightness of spow(rand, "curve") × "brightness".
// Every frame each star is three small quads of the star material in blue, green and
// red, each jittered a little, so the stars twinkle in colour. The stars are placed
// when the scene initialises the entity. An area that (almost) never keeps a direction
// ends the placing after a bounded number of tries, with the stars found so far.

#include "game/entities/ProceduralEffect.h"

#include <cstdint>
#include <vector>

namespace Corvel::Worlds
{

class Stars : public ProceduralEffect
{
public:
    using Vector3 = Toolbox::Entities::Base::Vector3;

    static constexpr std::int32_t DefaultCount = 100;
    static constexpr float Distance = 100.0f;
    // Directions tried per star asked for before the placing gives up.
    static constexpr std::int64_t TriesPerStar = 10000;

    struct Star
    {
        Vector3 position;
        std::int32_t intensity = 0;
    };

    // In radians.
    struct Area
    {
        float from = 0.0f;
        float to = 0.0f;
        float upper = 0.0f;
        float lower = 0.0f;
    };

    Stars();

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    // Takes the vertex buffer and places the stars.
    void Initialise(LoadingInterface* loading) override;
    // The common properties; "Stars": "count", "curve", "brightness", "area", "material".
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void Render(Toolbox::Entities::Base::RenderContext* context) override;
    bool IsType(std::u16string_view typeName) const override;

    // Places `count` stars anew (the tries are counted in GetTries).
    void PlaceStars();
    // Whether the area keeps the unit direction `direction`.
    bool Keeps(const Vector3& direction) const;
    // The quads' colour of one star for the pass k (0 blue, 1 green, 2 red); the
    // intensity is held to one channel.
    static std::uint32_t StarColour(std::int32_t intensity, int pass);

    const std::vector<Star>& GetStars() const { return stars; }
    std::int32_t GetCount() const { return count; }
    const Area& GetArea() const { return area; }
    std::int64_t GetTries() const { return tries; }

private:
    std::vector<Star> stars;
    std::int32_t count = DefaultCount;
    float curve = 1.0f;
    float brightness = 1.0f;
    Area area;
    std::int64_t tries = 0;
    IRenderSettingsRendable opaque;
};

} // namespace Corvel::Worlds
