#pragma once
// The glow of a light source ("Glare"): a sprite of the glow material in the glare's
// colour, of side size × power. By default it is drawn over the finished picture in the
// post pass (priority 1073741823, above the vignetting and below grain and fades), square
// on screen and never hidden by scene geometry; with "notPost" "true" it is a
// camera-facing sprite inside the scene's main pass instead. A glare whose size or power
// is 0 is never drawn, and one whose light is behind the camera not on screen.

#include "toolbox/entities/base/entity/IEntity.h"

#include <cstdint>
#include <optional>

namespace Toolbox::Graphical
{
class StreamingVertexBuffer;
}

namespace Toolbox::Entities::Base
{
class Material;
}

namespace Toolbox::Entities::Common
{

class Glare : public Base::IEntity
{
public:
    static constexpr std::int32_t Priority = 1073741823;

    // The on-screen sprite in normalised device coordinates.
    struct ScreenSprite
    {
        float x0, y0, x1, y1;
    };

    // The in-scene sprite: its centre and its two half-side vectors.
    struct SceneSprite
    {
        Base::Vector3 centre, right, up;
    };

    Glare();
    ~Glare() override;

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    void Initialise(LoadingInterface* loading) override;
    // The common properties; "Glare" "material", "size", "power", "colour", "notPost".
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void LoadResources(LoadingInterface* loading) override;
    void SceneActivated() override;
    void UnloadResources(LoadingInterface* loading) override;
    void BeginRender(Base::RenderContext* context) override;
    void EndRender(Base::RenderContext* context) override;
    // In the scene or on screen, by the "notPost" flag.
    void Render(Base::RenderContext* context) override;
    bool IsType(std::u16string_view typeName) const override;

    virtual void RenderInScene(Base::RenderContext* context);
    virtual void RenderOnScreen(Base::RenderContext* context);

    // Where the sprites go for the context's camera; nothing when they are not drawn.
    std::optional<SceneSprite> PlaceInScene(const Base::RenderContext& context);
    std::optional<ScreenSprite> PlaceOnScreen(const Base::RenderContext& context);

    float GetSize() const { return size; }
    float GetPower() const { return power; }
    std::uint32_t GetColour() const { return colour; }
    bool IsInScene() const { return inScene; }
    Base::Material* GetMaterial() const { return material; }

private:
    // Vertex colours on, alpha blending on, lighting off, no culling, the layout with a
    // colour and texture coordinates, the material bound; false when nothing can draw.
    bool PrepareSpriteStates(Base::RenderContext* context);

    float size = 0.0f;
    float power = 0.0f;
    std::uint32_t colour = 0xFF000000;
    bool inScene = false;
    Base::OptionalWString materialPath;
    Base::Material* material = nullptr;
    Graphical::StreamingVertexBuffer* quads = nullptr;
    IRenderSettingsRendablePost post{Priority};
};

} // namespace Toolbox::Entities::Common
