/*
 * Free-flying camera entity. Steer turns the stored rotation by the frame's cursor movement,
 * rebuilds a roll-free orthonormal basis and adds thrust to the velocity for each held steering
 * key. PrepareRender then damps that velocity by the drag and moves the position by it. LoadXml
 * reads the three tuning values after the Viewpoint properties, and GetWorldMatrix uses only the
 * camera's own rotation and position.
 */
#include "toolbox/entities/common/DollyCam.h"

#include "io/XmlNode.h"
#include "platform/input/KeyRecord.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/interfaces/ControlInput.h"
#include "toolbox/entities/interfaces/FrameInfo.h"

#include <cmath>

namespace Toolbox::Entities::Common
{

using Base::Matrices::TransformDirection;
using Base::Matrix4;
using Base::Quaternion;
using Base::Vector3;

namespace
{

// Namespace-scope EntityFactory for DollyCam under the name "DollyCam", built during static
// initialisation.
Base::Technical::EntityFactory<DollyCam> factory(u"DollyCam");

// The rotation by `angle` radians about the unit axis, as a row-vector matrix.
Matrix4 AxisRotation(const Vector3& axis, float angle)
{
    // Unit quaternion (axis × sin(angle/2), cos(angle/2)); the axis must be unit length for it to
    // stay a pure rotation. Example: angle π about y gives (0, 1, 0, 0).
    float half = angle * 0.5f;
    float sine = std::sin(half);
    return Quaternion{axis.x * sine, axis.y * sine, axis.z * sine, std::cos(half)}.ToMatrix();
}

} // namespace

DollyCam::DollyCam() = default;

void DollyCam::SetAcceleration(float value) { acceleration = value; }
void DollyCam::SetDrag(float value) { drag = value; }
void DollyCam::SetRotationSpeed(float value) { rotationSpeed = value; }

void DollyCam::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    Viewpoint::LoadXml(element, loading);
    XmlNode* dolly = EntityValues::FindChild(element, u"DollyCam");
    // A missing "DollyCam" child gives a null node, so all three values fall back to 1; the
    // "rotation" attribute feeds rotationSpeed.
    acceleration = EntityValues::FloatAttribute(dolly, u"acceleration", 1.0f);
    drag = EntityValues::FloatAttribute(dolly, u"drag", 1.0f);
    rotationSpeed = EntityValues::FloatAttribute(dolly, u"rotation", 1.0f);
}

Matrix4 DollyCam::GetWorldMatrix()
{
    return GetRotation().ToMatrix(GetPosition());
}

void DollyCam::Steer(FrameInfo* frameInfo)
{
    // Without frame info nothing turns and no thrust is added; the velocity is left as it was.
    if (!frameInfo)
        return;
    Interfaces::ControlInput* input = frameInfo->GetControlInput();
    float mx = 0.0f, my = 0.0f;
    if (input)
    {
        mx = float(input->GetCursorMovement()->x);
        my = float(input->GetCursorMovement()->y);
    }
    // The speed is squared, so its sign is lost and turning grows with its square. Example:
    // rotationSpeed 0.1 and a cursor movement of 10 to the right give yaw −0.01 × 10 = −0.1
    // radians.
    float yaw = -rotationSpeed * rotationSpeed * mx;
    float pitch = -rotationSpeed * rotationSpeed * my;

    Matrix4 rotation = GetRotation().ToMatrix();
    // The camera's own x axis in world space, so pitch turns about the camera's horizontal axis
    // while yaw stays about world y.
    Vector3 localX = TransformDirection({1.0f, 0.0f, 0.0f}, rotation).Normalised();
    // Row vectors: the current rotation first, then the pitch, then the yaw.
    Matrix4 turned = rotation * AxisRotation(localX, pitch) * AxisRotation({0.0f, 1.0f, 0.0f}, yaw);

    Vector3 forward = TransformDirection({0.0f, 0.0f, 1.0f}, turned).Normalised();
    Vector3 left = TransformDirection({-1.0f, 0.0f, 0.0f}, turned);
    // Flattening left onto the horizontal plane is what removes any roll.
    left.y = 0.0f;
    left = left.Normalised();
    Vector3 up = Vector3::Cross(left, forward).Normalised();
    // Looking straight up or down leaves no horizontal left vector: keep the old turn.
    if (left.Length() == 0.0f || up.Length() == 0.0f)
    {
        // Fallback from the unturned rotation; SetRotation is skipped, so the stored rotation
        // stays as it was and only the thrust axes come from here.
        forward = TransformDirection({0.0f, 0.0f, 1.0f}, rotation).Normalised();
        left = TransformDirection({-1.0f, 0.0f, 0.0f}, rotation).Normalised();
        up = Vector3::Cross(left, forward).Normalised();
    }
    else
    {
        // Rows: right, up, forward, with forward made exactly perpendicular to both.
        Vector3 right = left * -1.0f;
        // Recomputing forward from right and up makes the three rows mutually perpendicular even
        // after pitch and yaw.
        forward = Vector3::Cross(right, up).Normalised();
        Matrix4 basis = Matrix4::Identity();
        const Vector3 rows[3] = {right, up, forward};
        for (int row = 0; row < 3; ++row)
        {
            basis.m[row][0] = rows[row].x;
            basis.m[row][1] = rows[row].y;
            basis.m[row][2] = rows[row].z;
        }
        // Rows right, up and forward are the local x, y and z axes in the row-vector convention.
        SetRotation(Quaternion::FromMatrix(basis));
    }

    // Thrust per held key per frame. Example: frame time 0.02 and acceleration 5 add 0.1 to the
    // velocity along that key's axis; opposite keys cancel.
    float thrust = frameInfo->GetFrameTime() * acceleration;
    if (!input)
        return;
    // Only records in the Held state push; each such record adds its thrust once.
    for (const Korvane::Input::KeyRecord& key : *input->GetFirstKeys())
    {
        if (key.transition != Korvane::Input::KeyState::Held)
            continue;
        switch (key.code)
        {
        case KeyForward: velocity = velocity + forward * thrust; break;
        case KeyBackward: velocity = velocity - forward * thrust; break;
        case KeyLeft: velocity = velocity + left * thrust; break;
        case KeyRight: velocity = velocity - left * thrust; break;
        case KeyUp: velocity = velocity + up * thrust; break;
        case KeyDown: velocity = velocity - up * thrust; break;
        default: break;
        }
    }
}

void DollyCam::PrepareRender(FrameInfo* frameInfo)
{
    // No frame info gives dt 0: pow(drag, 0) is 1, so neither velocity nor position changes.
    float dt = frameInfo ? frameInfo->GetFrameTime() : 0.0f;
    // Drag is the fraction kept after one second: drag 0.5 and dt 0.1 give 0.5^0.1 ≈ 0.933 per
    // frame, and drag 1 never slows. A negative drag puts its sign on the factor, so the velocity
    // flips direction every frame rather than going through pow with a negative base.
    float k = drag < 0.0f ? -std::pow(-drag, dt) : std::pow(drag, dt);
    velocity = velocity * k;
    // The position moves by the velocity already damped this frame.
    SetPosition(GetPosition() + velocity * dt);
}

bool DollyCam::IsType(std::u16string_view typeName) const
{
    // Matches its own type name, otherwise defers to IEntity.
    return typeName == u"DollyCam" || IEntity::IsType(typeName);
}

} // namespace Toolbox::Entities::Common
