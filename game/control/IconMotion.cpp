/*
 * Advances the gesture icons one frame as damped springs. Step springs each icon's size towards
 * TargetSize and, for icons still showing, its position towards its projected anchor; PushApart
 * and Fidget then add velocity that the next Step turns into movement. All state lives in the
 * gestures' icon fields, and each pass walks CharacterControl's gesture list in its stored order.
 */
#include "game/control/IconMotion.h"

#include "core/Random.h"
#include "game/control/CharacterControl.h"

#include <algorithm>
#include <cmath>

namespace Corvel::Worlds::IconMotion
{

namespace
{

float Uniform()
{
    // Random() divided by RandomMax, giving a value from 0 to 1.
    return float(Korvane::Core::Random()) / float(Korvane::Core::RandomMax);
}

// True with probability `chance` (never for 0).
bool Chance(float chance)
{
    return Uniform() < chance;
}

} // namespace

float TargetSize(const CharacterControl& control, const Gesture& gesture)
{
    // The current gesture, unavailable gestures and gestures the current one does not link to all
    // get −2. This lies far below 0, so Step drives their size through 0 quickly and pins it
    // there.
    if (!gesture.available || &gesture == control.GetCurrentGesture() ||
        !control.IsLinkTarget(&gesture))
        return -2.0f;
    // Example: desire 0.5 gives 0.6 + 0.8 × 0.125 = 0.7. From a desire of about 0.79 the sum
    // reaches 1 and is capped.
    return std::min(1.0f, 0.6f + 0.8f * gesture.desire * gesture.desire * gesture.desire);
}

void PushApart(CharacterControl& control, float seconds)
{
    const auto& gestures = control.GetGestures();
    for (std::size_t first = 0; first < gestures.size(); ++first)
    {
        Gesture& a = *gestures[first];
        // Hidden icons (size 0) neither push nor are pushed.
        if (a.iconSize == 0.0f)
            continue;
        for (std::size_t second = first + 1; second < gestures.size(); ++second)
        {
            Gesture& b = *gestures[second];
            if (b.iconSize == 0.0f)
                continue;
            float dx = a.iconPosition[0] - b.iconPosition[0];
            float dy = a.iconPosition[1] - b.iconPosition[1];
            if (dx == 0.0f && dy == 0.0f)
            {
                dx = Uniform() * 0.1f;
                dy = Uniform() * 0.1f;
                if (dx == 0.0f && dy == 0.0f)
                    dx = 0.05f;
            }
            float length = std::sqrt(dx * dx + dy * dy);
            if (!(length > 0.0f) || !std::isfinite(length))
                continue;
            // The force falls off with distance d: 6^(0.05/d) − 1 is 5 at d = 0.05 and about 0.2
            // at d = 0.5. For very close icons pow overflows, and the cap of 15 bounds it.
            float strength = std::min(std::pow(6.0f, 0.05f / length) - 1.0f, 15.0f);
            dx /= length;
            dy /= length;
            // Equal and opposite: a moves along the direction from b to a, and b moves the other
            // way.
            a.iconVelocity[0] += dx * strength * seconds;
            a.iconVelocity[1] += dy * strength * seconds;
            b.iconVelocity[0] -= dx * strength * seconds;
            b.iconVelocity[1] -= dy * strength * seconds;
        }
    }
}

void Fidget(CharacterControl& control, float seconds)
{
    if (!(seconds > 0.0f))
        return;
    for (const auto& gesture : control.GetGestures())
    {
        if (gesture->desire < 0.8f)
            continue;
        // A chance equal to the frame's length gives about one kick per second at any frame rate,
        // as long as frames are shorter than a second.
        if (Chance(seconds))
        {
            gesture->iconVelocity[0] += Uniform() - 0.5f;
            gesture->iconVelocity[1] += Uniform() - 0.5f;
        }
        if (gesture->desire < 0.85f)
            continue;
        if (Chance(2.0f * seconds))
        {
            gesture->iconVelocity[0] += Uniform() * 0.5f - 0.25f;
            gesture->iconVelocity[1] += Uniform() * 0.5f - 0.52f;
        }
        if (gesture->desire >= 0.9f)
            gesture->iconSizeVelocity += Uniform() * 0.0025f;
    }
}

void Step(CharacterControl& control, float aspect, float seconds,
          const std::function<ScreenPoint(Gesture&)>& anchor)
{
    // The share of velocity kept after `seconds`: 2% of size velocity and 0.25% of position
    // velocity survive a whole second, and both shares are 1 for a zero-length frame.
    float sizeDamping = std::pow(0.02f, seconds);
    float positionDamping = std::pow(0.0025f, seconds);
    for (const auto& gesture : control.GetGestures())
    {
        float target = TargetSize(control, *gesture);
        gesture->iconSizeVelocity *= sizeDamping;
        // Velocity is updated before the size that uses it, and the same order is kept for
        // position below.
        gesture->iconSizeVelocity -= seconds * 25.0f * (gesture->iconSize - target);
        gesture->iconSize += seconds * gesture->iconSizeVelocity;
        // An icon driven below 0 is pinned at 0 and skipped. Its anchor is then never asked for,
        // and it keeps its last position for when it grows again.
        if (gesture->iconSize < 0.0f)
        {
            gesture->iconSize = 0.0f;
            continue;
        }

        ScreenPoint point = anchor(*gesture);
        // A non-finite projection falls back to the icon's own position divided by the aspect, so
        // after rescaling the anchor sits where the icon already is.
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            point = {gesture->iconPosition[0] / (aspect != 0.0f ? aspect : 1.0f),
                     gesture->iconPosition[1]};
        // Example: aspect 1.6 keeps x within ±1.12. Using fabs keeps the bounds ordered even for a
        // negative aspect, which std::clamp requires.
        float x = std::clamp(point.x * aspect, -AnchorLimitX * std::fabs(aspect),
                             AnchorLimitX * std::fabs(aspect));
        float y = std::clamp(point.y, -AnchorLimitY, AnchorLimitY);
        float anchorAt[2] = {x, y};
        for (int axis = 0; axis < 2; ++axis)
        {
            gesture->iconVelocity[axis] *= positionDamping;
            gesture->iconVelocity[axis] -=
                seconds * 10.0f * (gesture->iconPosition[axis] - anchorAt[axis]);
            gesture->iconPosition[axis] += seconds * gesture->iconVelocity[axis];
        }
    }
    // This runs after every icon has moved, so the velocity added here only shows in the next
    // Step.
    PushApart(control, seconds);
    Fidget(control, seconds);
}

} // namespace Corvel::Worlds::IconMotion
