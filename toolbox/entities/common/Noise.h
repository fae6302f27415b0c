#pragma once
// Film grain over the picture ("Noise"): the material's texture tiled every 128 screen
// pixels, at a new random offset on every rendered frame. Its strength and blending come
// from the material's shading. Drawn last in the post pass (priority 2147483647), inset
// by "inset" pixels on every side.

#include "toolbox/entities/base/entity/IEntity.h"

#include <cstdint>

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

class Noise : public Base::IEntity
{
public:
    static constexpr std::int32_t Priority = 2147483647;
    static constexpr float TilePixels = 128.0f;

    // The texture coordinates of the top-left corner and the extent of the screen.
    struct TextureWindow
    {
        float u = 0.0f;
        float v = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };

    Noise();
    ~Noise() override;

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    void Initialise(LoadingInterface* loading) override;
    // The common properties; "Noise" "material" and "inset".
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void LoadResources(LoadingInterface* loading) override;
    void SceneActivated() override;
    void UnloadResources(LoadingInterface* loading) override;
    void ScheduledUpdate(FrameInfo* frameInfo) override;
    void BeginRender(Base::RenderContext* context) override;
    void EndRender(Base::RenderContext* context) override;
    void Render(Base::RenderContext* context) override;
    bool IsType(std::u16string_view typeName) const override;

    // Draws the next random offset for a viewport of width × height pixels.
    static TextureWindow NextTextureWindow(float width, float height);

    const Base::OptionalWString& GetMaterialPath() const { return materialPath; }
    std::int32_t GetInset() const { return inset; }
    Base::Material* GetMaterial() const { return material; }

private:
    Base::OptionalWString materialPath;
    std::int32_t inset = 0;
    Base::Material* material = nullptr;
    Graphical::StreamingVertexBuffer* quads = nullptr;
    IRenderSettingsRendablePost post{Priority};
};

} // namespace Toolbox::Entities::Common
