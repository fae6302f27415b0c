#pragma once
// A set of named attachment points loaded from a helpers file ("Helpers" "file").
// Entities whose parent text is this entity's name, "$" and a point's name are placed
// at that point. A name the file lacks places them at this entity's own transform.

#include "toolbox/entities/base/entity/IEntity.h"

namespace Toolbox::Entities::Base
{
class Helpers;
class ResourceMan;
} // namespace Toolbox::Entities::Base

namespace Toolbox::Entities::Common
{

class HelperEntity : public Base::IEntity
{
public:
    HelperEntity();
    ~HelperEntity() override;

    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void LoadResources(LoadingInterface* loading) override;
    void SceneActivated() override;
    void UnloadResources(LoadingInterface* loading) override;
    // The helper's rotation and position (its own parent not applied); the identity when
    // there is no such helper or the file is not loaded.
    Base::Matrix4x3 GetHelperMatrix(std::string_view helperName) override;
    void Render(Base::RenderContext* context) override;
    bool IsType(std::u16string_view typeName) const override;

    const Base::OptionalWString& GetHelpersPath() const { return helpersPath; }
    Base::Helpers* GetHelpers() const { return helpers; }

private:
    Base::OptionalWString helpersPath;
    Base::Helpers* helpers = nullptr;
    Base::ResourceMan* resourceMan = nullptr;
};

} // namespace Toolbox::Entities::Common
