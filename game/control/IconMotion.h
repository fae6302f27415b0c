#pragma once
// How the gesture icons move on screen, in overlay units (y from −1 to 1, x scaled by
// the aspect ratio). Each icon's size springs towards a target that grows with the
// gesture's desire (and shrinks away when the gesture cannot follow the current one);
// its position springs towards the screen point of its entity or helper, kept inside
// the picture; icons push each other apart, and icons longed for very much fidget.
//
// Random kicks use the engine's 15-bit generator; a frame of no time moves, decays and
// kicks nothing. No position is ever NaN: icons at the same point are pushed apart in a
// random direction, and a fixed one when that is zero too.

#include <functional>

namespace Corvel::Worlds
{

struct Gesture;
class CharacterControl;

namespace IconMotion
{

struct ScreenPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

// The largest |x| ÷ aspect and |y| of an anchor.
inline constexpr float AnchorLimitX = 0.7f;
inline constexpr float AnchorLimitY = 0.6f;

// The size an icon grows to: min(1, 0.6 + 0.8 × desire³) for an available link target
// of the current gesture, −2 (shrinking away) for every other gesture.
float TargetSize(const CharacterControl& control, const Gesture& gesture);

// One frame of `seconds`. `anchor` gives a gesture's anchor after projection (x and y
// from −1 to 1, before the aspect ratio is applied); it is asked only for icons that are
// moved this frame.
void Step(CharacterControl& control, float aspect, float seconds,
          const std::function<ScreenPoint(Gesture&)>& anchor);

// Steps 5 and 6 of a frame on their own, for tests: pushing apart and fidgeting.
void PushApart(CharacterControl& control, float seconds);
void Fidget(CharacterControl& control, float seconds);

} // namespace IconMotion

} // namespace Corvel::Worlds
