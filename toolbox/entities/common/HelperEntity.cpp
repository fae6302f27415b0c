/*
 * Records a helpers file path from the XML, loads that file through the resource manager and gives
 * the matrix of a named helper in it. LoadResources requests the file, SceneActivated touches it
 * as the scene starts and UnloadResources releases it; the entity draws nothing itself.
 */
#include "toolbox/entities/common/HelperEntity.h"

#include "io/XmlNode.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/resources/Helpers.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/models/Helpers.h"

namespace Toolbox::Entities::Common
{

namespace
{
Base::Technical::EntityFactory<HelperEntity> factory(u"HelperEntity");
}

HelperEntity::HelperEntity() = default;

HelperEntity::~HelperEntity()
{
    if (helpers)
        helpers->Release();
}

void HelperEntity::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    // A missing "Helpers" child or "file" attribute leaves the path empty, so LoadResources
    // requests no helpers.
    XmlNode* own = EntityValues::FindChild(element, u"Helpers");
    if (const std::u16string* path = own ? own->GetAttribute(u"file") : nullptr)
        helpersPath = *path;
}

void HelperEntity::LoadResources(LoadingInterface* loading)
{
    resourceMan = loading ? loading->resourceMan : nullptr;
    // Without a file the entity has no points: every child sits at its own transform.
    if (helpersPath && !helpers && resourceMan)
        helpers = resourceMan->GetHelpers(*helpersPath, loading->backgroundLoad);
}

void HelperEntity::SceneActivated()
{
    if (!helpers)
        return;
    // Acquire(true) is balanced by the Release right after it, so only the later UnloadResources
    // or destructor call releases the pointer kept here.
    helpers->Acquire(true);
    helpers->Release();
}

void HelperEntity::UnloadResources(LoadingInterface*)
{
    if (helpers)
        helpers->Release();
    helpers = nullptr;
}

Base::Matrix4x3 HelperEntity::GetHelperMatrix(std::string_view helperName)
{
    // While the file is still loading, every name gets the identity.
    const Models::Helpers* set = helpers && helpers->IsLoaded() ? helpers->GetObject() : nullptr;
    const Models::Helpers::Helper* helper = set ? set->Find(helperName) : nullptr;
    if (!helper)
        return Base::Matrix4x3::Identity();
    const auto& q = helper->rotation;
    Base::Matrix4 rotation = Base::Quaternion{q[0], q[1], q[2], q[3]}.ToMatrix();
    Base::Matrix4x3 result;
    // The 3×3 rotation fills rows 0 to 2 and the position goes in row 3, so a helper at (1, 2, 3)
    // yields row 3 = (1, 2, 3).
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.m[row][column] = rotation.m[row][column];
    for (int column = 0; column < 3; ++column)
        result.m[3][column] = helper->position[std::size_t(column)];
    return result;
}

void HelperEntity::Render(Base::RenderContext*) {}

bool HelperEntity::IsType(std::u16string_view typeName) const
{
    return typeName == u"HelperEntity" || IEntity::IsType(typeName);
}

} // namespace Toolbox::Entities::Common
