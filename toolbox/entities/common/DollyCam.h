#pragma once
// A free-flying camera ("DollyCam") for looking around a scene: the mouse turns it
// (yaw about the world's vertical, pitch about its own x axis, never a roll), W A S D
// Q E push it forwards, backwards, left, right, up and down, and its velocity decays by
// the drag: the fraction of the velocity left after one second.
//
// The world steers it once per frame while it is not paused; it moves in PrepareRender,
// paused or not.

#include "toolbox/entities/common/Viewpoint.h"

namespace Toolbox::Entities::Common
{

class DollyCam : public Viewpoint, public Interfaces::ISteeredViewpoint
{
public:
    DollyCam();

    // Turns by the frame's cursor movement and accelerates by the held keys.
    void Steer(FrameInfo* frameInfo) override;
    virtual void SetAcceleration(float value);
    virtual void SetDrag(float value);
    virtual void SetRotationSpeed(float value);

    // The "Viewpoint" element, then "DollyCam" "acceleration", "drag", "rotation".
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    // The camera's own rotation and position: a free camera follows no parent.
    Base::Matrix4 GetWorldMatrix() override;
    // Velocity × drag^dt, then position += velocity × dt.
    void PrepareRender(FrameInfo* frameInfo) override;
    bool IsType(std::u16string_view typeName) const override;

    float GetAcceleration() const { return acceleration; }
    float GetDrag() const { return drag; }
    float GetRotationSpeed() const { return rotationSpeed; }
    const Base::Vector3& GetVelocity() const { return velocity; }
    void SetVelocity(const Base::Vector3& value) { velocity = value; }

    // Virtual-key codes of the steering keys.
    static constexpr std::uint16_t KeyForward = 'W';
    static constexpr std::uint16_t KeyBackward = 'S';
    static constexpr std::uint16_t KeyLeft = 'A';
    static constexpr std::uint16_t KeyRight = 'D';
    static constexpr std::uint16_t KeyUp = 'Q';
    static constexpr std::uint16_t KeyDown = 'E';

private:
    float acceleration = 1.0f;
    float drag = 1.0f;
    float rotationSpeed = 1.0f;
    Base::Vector3 velocity;
};

} // namespace Toolbox::Entities::Common
