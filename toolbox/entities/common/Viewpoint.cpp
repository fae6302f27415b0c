/*
 * Implements the scene camera. Plain accessors expose the lens. LoadXml fills the lens from the
 * "Viewpoint" child and may create a Vignetting entity that the scene then owns. ScheduledUpdate
 * then runs every frame and hides that vignetting unless this camera is the frame's current
 * viewpoint.
 */
#include "toolbox/entities/common/Viewpoint.h"

#include "core/strings/Numerals.h"
#include "io/XmlNode.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/common/Vignetting.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"

#include <memory>

namespace Toolbox::Entities::Common
{

namespace
{
Base::Technical::EntityFactory<Viewpoint> factory(u"Viewpoint");
}

Viewpoint::Viewpoint() = default;

std::int32_t Viewpoint::GetSpareValue() { return spareValue; }
float Viewpoint::GetFieldOfView() { return fieldOfView; }
float Viewpoint::GetNear() { return nearPlane; }
float Viewpoint::GetFar() { return farPlane; }
float Viewpoint::GetAspect() { return aspect; }
std::uint16_t Viewpoint::GetBorder() { return border; }
Base::Matrix4 Viewpoint::GetCameraMatrix() { return GetWorldMatrix(); }
void Viewpoint::SetSpareValue(std::int32_t value) { spareValue = value; }
void Viewpoint::SetFieldOfView(float radians) { fieldOfView = radians; }
void Viewpoint::SetNear(float value) { nearPlane = value; }
void Viewpoint::SetFar(float value) { farPlane = value; }
void Viewpoint::SetAspect(float value) { aspect = value; }
void Viewpoint::SetBorder(std::uint16_t pixels) { border = pixels; }

void Viewpoint::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    XmlNode* lens = EntityValues::FindChild(element, u"Viewpoint");
    const std::u16string* fov = lens ? lens->GetAttribute(u"fov") : nullptr;
    // "fov" is read in multiples of π: fov="0.5" gives 0.5 × 3.1415927 ≈ 1.571 radians. A missing
    // attribute gives DefaultFieldOfView, not the constructed value.
    fieldOfView = fov ? Korvane::Strings::ParseFloat(*fov) * Pi : DefaultFieldOfView;
    nearPlane = EntityValues::FloatAttribute(lens, u"near", 1.0f);
    farPlane = EntityValues::FloatAttribute(lens, u"far", 1000.0f);
    aspect = EntityValues::FloatAttribute(lens, u"aspect", 0.0f);
    // The attribute is read as a base-10 numeral with a default of 0, then narrowed to 16 bits.
    border = std::uint16_t(EntityValues::NumeralAttribute(lens, u"passepartout", 10, 0));

    XmlNode* overlay = EntityValues::FindChild(lens, u"Vignetting");
    // A repeated LoadXml keeps the vignetting it already made, so at most one is created.
    if (!overlay || vignetting)
        return;
    // The vignetting reads its own "Vignetting" element below the element it is given,
    // so it gets a wrapper around a copy of ours.
    XmlNode wrapper(u"Entity");
    wrapper.AppendChild(overlay->Clone());
    auto created = std::make_unique<Vignetting>();
    created->LoadXml(&wrapper, loading);
    created->SetParent(this);
    vignetting = created.get();
    // The scene takes ownership of the released object. This entity keeps only a non-owning
    // pointer to it.
    if (Base::Scene* scene = loading ? loading->GetScene() : nullptr)
        scene->AddEntity(created.release());
    else
        // Without a scene nobody would own it; keep no dangling pointer either.
        vignetting = nullptr;
    // This is reached only when a vignetting was created, even if it was then dropped.
    // ScheduledUpdate asks for delay 0 again each time, so it runs every frame.
    SetScheduledUpdateDelay(0);
}

void Viewpoint::ScheduledUpdate(FrameInfo* frameInfo)
{
    if (vignetting)
    {
        Interfaces::IViewpoint* current = frameInfo ? frameInfo->GetViewpoint() : nullptr;
        // The comparison is between IViewpoint pointers because FrameInfo holds the IViewpoint
        // subobject's address. A null frame info or null viewpoint hides the vignetting.
        vignetting->SetHidden(current != static_cast<Interfaces::IViewpoint*>(this));
    }
    SetScheduledUpdateDelay(0);
}

bool Viewpoint::IsType(std::u16string_view typeName) const
{
    return typeName == u"Viewpoint" || IEntity::IsType(typeName);
}

} // namespace Toolbox::Entities::Common
