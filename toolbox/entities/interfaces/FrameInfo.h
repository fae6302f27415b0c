#pragma once
// What the world tells entities about the frame being run: the scene (set by each scene
// before it calls its entities), the world, the frame time scaled by the world's pause,
// fade and time scale (seconds and milliseconds), the unscaled frame time, the
// visibility (1 − the fade amount), the viewport, the frame's control input, the
// resource manager and the current viewpoint. Built afresh for each frame; it owns
// nothing it points to.

#include "toolbox/entities/interfaces/BaseInterface.h"

#include <cstdint>

namespace Toolbox::Entities::Interfaces
{

class ControlInput;
class IViewpoint;

struct ViewportRectangle
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const ViewportRectangle& other) const = default;
};

class FrameInfo : public BaseInterface
{
public:
    virtual float GetSpare() const { return spare; }
    virtual float GetFrameTime() const { return frameTime; }
    virtual float GetRealFrameTime() const { return realFrameTime; }
    virtual ControlInput* GetControlInput() const { return controlInput; }
    virtual Base::ResourceMan* GetResourceMan() const { return resourceMan; }
    virtual IViewpoint* GetViewpoint() const { return viewpoint; }
    virtual std::int32_t GetFrameTimeMs() const { return frameTimeMs; }
    virtual ViewportRectangle GetViewport() const { return viewport; }
    virtual float GetTimeScale() const { return timeScale; }
    virtual float GetVisibility() const { return visibility; }

    // Seconds after time scaling (at most 0.1 before scaling).
    float frameTime = 0.0f;
    float realFrameTime = 0.0f;
    float timeScale = 1.0f;
    float visibility = 1.0f;
    // Not filled by the world.
    float spare = 0.0f;
    std::int32_t frameTimeMs = 0;
    ViewportRectangle viewport;
    ControlInput* controlInput = nullptr;
    Base::ResourceMan* resourceMan = nullptr;
    IViewpoint* viewpoint = nullptr;
};

} // namespace Toolbox::Entities::Interfaces
