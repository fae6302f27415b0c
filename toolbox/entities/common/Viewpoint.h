#pragma once
// A camera placed in a scene ("Viewpoint"): its position and orientation are the
// entity's, its lens comes from the "Viewpoint" element. A "Vignetting" child gives the
// camera an overlay of its own, which shows only while this camera is the scene's
// current one.

#include "toolbox/entities/base/entity/IEntity.h"
#include "toolbox/entities/interfaces/IViewpoint.h"

#include <cstdint>

namespace Toolbox::Entities::Common
{

class Vignetting;

class Viewpoint : public Interfaces::IViewpoint, public Base::IEntity
{
public:
    static constexpr float ConstructedFieldOfView = 1.4137167f;
    static constexpr float DefaultFieldOfView = 1.0995574f;
    static constexpr float Pi = 3.1415927f;

    Viewpoint();

    std::int32_t GetSpareValue() override;
    float GetFieldOfView() override;
    float GetNear() override;
    float GetFar() override;
    float GetAspect() override;
    std::uint16_t GetBorder() override;
    // The entity's world matrix.
    Base::Matrix4 GetCameraMatrix() override;
    // The spare value is kept for users of the camera; the framework never reads it.
    virtual void SetSpareValue(std::int32_t value);
    virtual void SetFieldOfView(float radians);
    virtual void SetNear(float value);
    virtual void SetFar(float value);
    virtual void SetAspect(float value);
    virtual void SetBorder(std::uint16_t pixels);

    // The common properties, the lens ("fov" in multiples of π, "near", "far", "aspect",
    // "passepartout") and an optional own vignetting.
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    // Shows the own vignetting only while this is the frame's viewpoint; repeats every
    // frame.
    void ScheduledUpdate(FrameInfo* frameInfo) override;
    bool IsType(std::u16string_view typeName) const override;

    // The own vignetting (owned by the scene), or null.
    Vignetting* GetVignetting() const { return vignetting; }

protected:
    float fieldOfView = ConstructedFieldOfView;
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    float aspect = 0.0f;
    std::uint16_t border = 0;
    std::int32_t spareValue = 0;
    Vignetting* vignetting = nullptr;
};

} // namespace Toolbox::Entities::Common
