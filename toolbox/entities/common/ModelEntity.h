#pragma once
// A static textured model drawn at the entity's place ("StaticModel": "model", and
// "material", the material alternative to draw). "SetMaterial" with "Alternative"
// switches the alternative from the next frame; a model whose selected alternative has a
// transparent material is drawn in the transparent pass, otherwise in the opaque pass.

#include "toolbox/entities/base/entity/IEntity.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Korvane::Debug
{
class Exception;
}

namespace Toolbox::Entities::Base
{
class RenderableModel;
}

namespace Toolbox::Entities::Common
{

class ModelEntity : public Base::IEntity
{
public:
    ModelEntity();
    ~ModelEntity() override;

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void LoadResources(LoadingInterface* loading) override;
    void SceneActivated() override;
    void UnloadResources(LoadingInterface* loading) override;
    // Selects the alternative and picks the pass by its materials.
    void PrepareRender(FrameInfo* frameInfo) override;
    void Render(Base::RenderContext* context) override;
    // True without a model; otherwise whether the model and its materials are loaded.
    bool AreResourcesLoaded() override;
    bool HaveResourcesFailed() override;
    bool IsType(std::u16string_view typeName) const override;

    // The bounding-box corners of the model (three floats each); null without a model
    // or when its file could not be read.
    // The model's bounding box, once the scene has read it.
    bool GetOpaqueDrawBox(Base::Vector3& minimum, Base::Vector3& maximum) override;
    virtual const float* GetExtentsMin();
    virtual const float* GetExtentsMax();
    // The model's load error, or null.
    virtual Korvane::Debug::Exception* GetResourceError();
    virtual bool IsStaticModel() const { return true; }
    // "SetMaterial" ("Alternative").
    virtual void OnSetMaterial(FrameInfo* frameInfo, IEntity* source, KeyValues* values);

    const Base::OptionalWString& GetModelPath() const { return modelPath; }
    std::int32_t GetAlternative() const { return alternative; }
    void SetAlternative(std::int32_t value) { alternative = value; }
    Base::RenderableModel* GetModel() const { return model; }

private:
    Base::OptionalWString modelPath;
    std::int32_t alternative = 0;
    Base::RenderableModel* model = nullptr;
    // Minimum x, y, z, then maximum x, y, z.
    std::optional<std::array<float, 6>> extents;
};

} // namespace Toolbox::Entities::Common
