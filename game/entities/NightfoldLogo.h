#pragma once
// The studio's logo ("Nightfold"): one square of the logo material ("material"), of
// side "size" × the smaller side of the viewport, centred in the viewport and drawn over
// the scene in the main pass, blended, without depth. It has no update and nothing to
// draw in the other passes.

#include "toolbox/entities/base/IEntity.h"

namespace Toolbox::Graphical
{
class StreamingVertexBuffer;
}

namespace Toolbox::Entities::Base
{
class Material;
}

namespace Nightfold::Entities
{

class NightfoldLogo : public Toolbox::Entities::Base::IEntity
{
public:
    // The square in pixels of the viewport.
    struct Square
    {
        float x0, y0, x1, y1;
    };

    NightfoldLogo();
    ~NightfoldLogo() override;

    // Takes the streaming vertex buffer.
    void Initialise(LoadingInterface* loading) override;
    // The common properties; "Nightfold": "material", "size".
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void LoadResources(LoadingInterface* loading) override;
    void SceneActivated() override;
    void UnloadResources(LoadingInterface* loading) override;
    void BeginRender(Toolbox::Entities::Base::RenderContext* context) override;
    void EndRender(Toolbox::Entities::Base::RenderContext* context) override;
    void Render(Toolbox::Entities::Base::RenderContext* context) override;
    bool AreResourcesLoaded() override;
    bool HaveResourcesFailed() override;
    bool IsType(std::u16string_view typeName) const override;

    Square Place(float viewportWidth, float viewportHeight) const;

    float GetSize() const { return size; }
    const Toolbox::Entities::Base::OptionalWString& GetMaterialPath() const { return materialPath; }

private:
    Toolbox::Entities::Base::OptionalWString materialPath;
    float size = 0.0f;
    Toolbox::Entities::Base::Material* material = nullptr;
    Toolbox::Graphical::StreamingVertexBuffer* vertices = nullptr;
    IRenderSettingsRendable rendable;
};

} // namespace Nightfold::Entities
