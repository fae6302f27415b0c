#pragma once
// The fixed table from SDL's keys to virtual-key codes and the set-1 scan codes a key
// message carries in its lParam. Letters follow the keyboard layout (the key that types
// "a" is 'A' wherever it sits, as on the platform the codes come from); every other key
// is named by its position on a US keyboard.

#include <cstdint>

namespace Korvane::OS
{

struct KeyCode
{
    std::uint8_t virtualKey = 0; // 0: the key has no virtual-key code
    std::uint8_t scanCode = 0;
    bool extended = false; // the right-hand twin of a key, or one of the grey keys
};

// `sdlScancode` is an SDL_Scancode, `sdlKeycode` the SDL_Keycode of the same event.
KeyCode KeyCodeFromSdl(std::int32_t sdlScancode, std::int32_t sdlKeycode);

} // namespace Korvane::OS
