/*
 * Reads a scale from the entity's "SkyboxRef" element and returns it through GetScale.
 */
#include "toolbox/entities/common/SkyboxRef.h"

#include "io/XmlNode.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/common/EntityValues.h"

namespace Toolbox::Entities::Common
{

namespace
{
// Registers the entity under the type name "SkyboxRef".
Base::Technical::EntityFactory<SkyboxRef> factory(u"SkyboxRef");
}

void SkyboxRef::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    XmlNode* own = EntityValues::FindChild(element, u"SkyboxRef");
    // With the element but no "scale" attribute the scale is 0. Without the element it is 1. For
    // example, scale="2.5" gives 2.5.
    scale = own ? EntityValues::FloatAttribute(own, u"scale", 0.0f) : 1.0f;
}

float SkyboxRef::GetScale()
{
    return scale;
}

bool SkyboxRef::IsType(std::u16string_view typeName) const
{
    return typeName == u"SkyboxRef" || IEntity::IsType(typeName);
}

} // namespace Toolbox::Entities::Common
