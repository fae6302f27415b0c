#pragma once
// A camera the world can render from (the viewpoint entities implement it). The world
// reads the lens and the camera matrix each frame; it inverts the camera matrix (camera
// space to world space) to obtain the view matrix.

#include "toolbox/geometry/Geometry.h"

#include <cstdint>

namespace Toolbox::Entities::Interfaces
{

class FrameInfo;

class IViewpoint
{
public:
    virtual ~IViewpoint() = default;

    virtual std::int32_t GetSpareValue() = 0;
    // Horizontal field of view in radians.
    virtual float GetFieldOfView() = 0;
    virtual float GetNear() = 0;
    virtual float GetFar() = 0;
    // 0: the viewport's aspect ratio is used.
    virtual float GetAspect() = 0;
    // The "passepartout" around the picture, in pixels.
    virtual std::uint16_t GetBorder() = 0;
    virtual Base::Matrix4 GetCameraMatrix() = 0;
};

// A viewpoint that steers itself once per frame before the world reads it (the free
// camera); the world calls Steer while it is not paused.
class ISteeredViewpoint
{
public:
    virtual ~ISteeredViewpoint() = default;
    virtual void Steer(FrameInfo* frameInfo) = 0;
};

} // namespace Toolbox::Entities::Interfaces
