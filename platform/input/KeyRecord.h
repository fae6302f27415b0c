#pragma once
// One key or character event as it travels through the input graph, and the key states
// a Keys::Memory table holds in its place. The state values are part of the interface:
// consumers compare against Held, Pressed and Released.

#include <cstdint>

namespace Korvane::Input
{

struct KeyRecord
{
    // A virtual-key code (key node), a UTF-16 unit (character node) or a mouse button
    // index 0-7 (button node).
    std::uint16_t code = 0;
    // KeyState::Pressed (went down) or KeyState::Released (went up); inside a
    // Keys::Memory table, any of the states below.
    std::uint8_t transition = 0;
    // The display name of a mouse button; null for keys and characters.
    const char16_t* name = nullptr;
};

namespace KeyState
{
// Went down and up again since the last snapshot.
inline constexpr std::uint8_t Clicked = 0;
// Went up and down again since the last snapshot.
inline constexpr std::uint8_t Repressed = 1;
// Was down at the last snapshot and has not gone up since.
inline constexpr std::uint8_t Held = 3;
// Went down since the last snapshot.
inline constexpr std::uint8_t Pressed = 4;
// Went up since the last snapshot.
inline constexpr std::uint8_t Released = 5;
// Changed again after Clicked or Repressed, and last went down.
inline constexpr std::uint8_t ChangedDown = 6;
// Changed again after Clicked or Repressed, and last went up.
inline constexpr std::uint8_t ChangedUp = 7;
} // namespace KeyState

} // namespace Korvane::Input
