#pragma once
// What the candle flame, the smoke, the stars and the aircraft lights share: none has a
// model; each simulates in its update and draws its own triangles in the main pass
// through the resource manager's streaming vertex buffer (taken when the scene
// initialises the entity), with an optional material requested while the scene loads,
// moved to the foreground when the scene is activated and released with the scene.
// They draw only while that buffer is loaded, and draw in world coordinates, so the
// entity's own matrix is not pushed. A material that is named but cannot be loaded is
// reported once; the effect then draws nothing.

#include "toolbox/entities/base/IEntity.h"

namespace Toolbox::Graphical
{
class StreamingVertexBuffer;
}

namespace Toolbox::Entities::Base
{
class Material;
}

namespace Corvel::Worlds
{

class ProceduralEffect : public Toolbox::Entities::Base::IEntity
{
public:
    ProceduralEffect();
    ~ProceduralEffect() override;

    // Takes the streaming vertex buffer.
    void Initialise(LoadingInterface* loading) override;
    // Requests the material, when one is named.
    void LoadResources(LoadingInterface* loading) override;
    void SceneActivated() override;
    void UnloadResources(LoadingInterface* loading) override;
    void BeginRender(Toolbox::Entities::Base::RenderContext* context) override;
    void EndRender(Toolbox::Entities::Base::RenderContext* context) override;
    bool AreResourcesLoaded() override;
    bool HaveResourcesFailed() override;

    const Toolbox::Entities::Base::OptionalWString& GetMaterialPath() const { return materialPath; }
    Toolbox::Entities::Base::Material* GetMaterial() const { return material; }
    Toolbox::Graphical::StreamingVertexBuffer* GetVertexBuffer() const { return vertices; }

protected:
    // Reads "material" of the effect's own element (may be null).
    void ReadMaterialPath(const XmlNode* own);
    // The streaming buffer when it is loaded and a graphical manager is there; null
    // when nothing can be drawn this frame.
    Toolbox::Graphical::StreamingVertexBuffer* DrawingBuffer();
    // The material when it is named and loaded; a failed one is reported once.
    Toolbox::Entities::Base::Material* UsableMaterial();

private:
    Toolbox::Entities::Base::OptionalWString materialPath;
    Toolbox::Entities::Base::Material* material = nullptr;
    Toolbox::Graphical::StreamingVertexBuffer* vertices = nullptr;
    bool materialFailureReported = false;
};

} // namespace Corvel::Worlds
