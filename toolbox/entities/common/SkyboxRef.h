#pragma once
// A marker that carries a scale ("SkyboxRef" "scale"): 0 when the element has no
// "scale", 1 when the entity has no "SkyboxRef" element. It draws nothing; the sky-box
// drawing keeps its own fixed scale.

#include "toolbox/entities/base/entity/IEntity.h"

namespace Toolbox::Entities::Common
{

class SkyboxRef : public Base::IEntity
{
public:
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    bool IsType(std::u16string_view typeName) const override;

    virtual float GetScale();

private:
    float scale = 1.0f;
};

} // namespace Toolbox::Entities::Common
