#pragma once
// A glass and what is in it ("Glass"): the glass is a static model drawn from both
// sides, with its contents ("InsideModel" elements, read directly under the entity's
// element) between the two: first the glass's back faces, then the contents seen from
// inside (back faces, in list order), then the contents seen from outside (front faces,
// in reverse order), then the glass's front faces. "side" "outside" or "inside" keeps a
// content model to one of those passes; "hidden" "true" starts it hidden. "HideModel"
// and "UnhideModel" ("ID") hide and show a content model; an id that names none is
// reported once and ignored, and so is a content model that cannot be loaded.

#include "toolbox/entities/common/ModelEntity.h"

#include <set>
#include <vector>

namespace Toolbox::Entities::Base
{
class RenderableModel;
}

namespace Corvel::Worlds
{

class Glass : public Toolbox::Entities::Common::ModelEntity
{
public:
    struct InsideModel
    {
        std::u16string modelPath;
        Toolbox::Entities::Base::OptionalWString id;
        Toolbox::Entities::Base::RenderableModel* model = nullptr;
        bool hidden = false;
        bool drawnInside = true;
        bool drawnOutside = true;
        bool failureReported = false;
    };

    Glass();
    ~Glass() override;

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    // The static model's properties, then the "InsideModel" elements ("model", "id",
    // "hidden", "side"); one without "model" is skipped.
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void LoadResources(LoadingInterface* loading) override;
    void SceneActivated() override;
    void UnloadResources(LoadingInterface* loading) override;
    void Render(Toolbox::Entities::Base::RenderContext* context) override;
    bool AreResourcesLoaded() override;
    bool HaveResourcesFailed() override;
    bool IsType(std::u16string_view typeName) const override;

    // 42: "HideModel".
    virtual void OnHideModel(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    // 43: "UnhideModel".
    virtual void OnUnhideModel(FrameInfo* frameInfo, IEntity* source, KeyValues* values);

    const std::vector<InsideModel>& GetInsideModels() const { return insideModels; }

private:
    void SetHiddenById(KeyValues* values, bool hide);
    // The model when it can be drawn; a failed one is reported once.
    Toolbox::Entities::Base::RenderableModel* Drawable(InsideModel& inside);

    std::vector<InsideModel> insideModels;
    std::set<std::u16string> reportedIds;
};

} // namespace Corvel::Worlds
