#pragma once
// A darkening overlay multiplied onto the picture ("Vignetting", "Overlay" "material")
// and an optional one-pixel outline of the picture's edge ("Outline" "colour", ARGB;
// 0 draws none). Drawn first in the post pass (the shared settings of priority 0), so
// glare, grain and fades lie over it. A viewpoint may own one (see Viewpoint); that one
// shows only while its viewpoint is current.

#include "toolbox/entities/base/entity/IEntity.h"

#include <cstdint>

namespace Toolbox::Entities::Base
{
class Material;
class ResourceMan;
} // namespace Toolbox::Entities::Base

namespace Toolbox::Entities::Common
{

class Vignetting : public Base::IEntity
{
public:
    Vignetting();
    ~Vignetting() override;

    // Reads only its own element (no position, parent or triggers of its own).
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void LoadResources(LoadingInterface* loading) override;
    void SceneActivated() override;
    void UnloadResources(LoadingInterface* loading) override;
    void BeginRender(Base::RenderContext* context) override;
    void EndRender(Base::RenderContext* context) override;
    void Render(Base::RenderContext* context) override;
    bool IsType(std::u16string_view typeName) const override;

    const Base::OptionalWString& GetOverlayPath() const { return overlayPath; }
    std::uint32_t GetOutlineColour() const { return outlineColour; }
    Base::Material* GetOverlay() const { return overlay; }

private:
    Base::OptionalWString overlayPath;
    Base::Material* overlay = nullptr;
    Base::ResourceMan* resourceMan = nullptr;
    std::uint32_t outlineColour = 0;
};

} // namespace Toolbox::Entities::Common
