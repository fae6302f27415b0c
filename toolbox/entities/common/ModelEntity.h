#pragma once
// A static textured model drawn at the entity's place ("StaticModel": "model", and
// "material", the material alternative to draw). "SetMaterial" with "Alternative"
// switches the alternative from the next frame; a model whose selected alternative has a
// transparent material is drawn in the transparent pass, otherwise in the opaque pass.

#include "toolbox/entities/base/IEntity.h"

#include <cstdint>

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

    // The bounding-box corners of the model; null while the model's extents are not
    // known to this entity (the shared model keeps them only until it is uploaded).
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
};

} // namespace Toolbox::Entities::Common
